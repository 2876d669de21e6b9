#include "context/app_icon.hpp"

#include "context/asset_table.hpp"

namespace corvane::context {

// Generated from config/icons by the build.
AssetTable icon_assets();

std::optional<std::string> default_window_icon_png() {
    static const AssetProvider icons(icon_assets());
    return icons.get("/16x16.png");
}

}  // namespace corvane::context
