#include "context/app_context.hpp"

#include "context/app_icon.hpp"

namespace corvane::context {

// Pictures come from the page's own files, data addresses, and blob: addresses, which only
// the page's own scripts can make (agents' pictures are turned into Blobs off the page's thread);
// none of them reaches outside the client.
std::string content_security_policy() {
    return std::string(
               "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
               "img-src 'self' data: blob:; font-src 'self'; connect-src ") +
           std::string(command::ipc_sources);
}

ApplicationContext build_application_context(const AssetProvider& assets) {
    command::WebAppConfig config;
    config.identifier = std::string(identifier);
    config.window.label = std::string(main_window_label);
    config.window.title = std::string(main_window_title);
    config.window.inner_size = main_window_size;
    config.window.min_inner_size = main_window_min_size;
    config.window.start_page = "index.html";
    config.content_security_policy = content_security_policy();
    config.window.icon_png = default_window_icon_png();
    config.events = {"companion-view", "companion-action"};
    config.serve = [&assets](std::string_view path) -> std::optional<command::ServedFile> {
        auto asset = assets.resolve(path);
        if (!asset) return std::nullopt;
        return command::ServedFile{std::move(asset->content_type), std::move(asset->bytes)};
    };
    return ApplicationContext{std::move(config)};
}

}  // namespace corvane::context
