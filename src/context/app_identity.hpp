// Who the application is: fixed at build time, the same on every run.
#pragma once

#include <string_view>

namespace corvane::context {

inline constexpr std::string_view product_name = "Corvane Desktop";
inline constexpr std::string_view version = "0.25.3";
inline constexpr int version_major = 0;
inline constexpr int version_minor = 25;
inline constexpr int version_patch = 3;
// Three dot-separated labels beginning "ai.corvane."; names the configuration folder
// (preferences.json) and the folder that holds the log folder.
inline constexpr std::string_view identifier = "ai.corvane.desktop";
inline constexpr std::string_view package_name = "corvane-desktop";
inline constexpr std::string_view package_description = "Corvane desktop client";
// The icon's name in the icon theme: the installation puts the images under it, and the
// desktop entry (config/corvane-desktop.desktop) names it.
inline constexpr std::string_view icon_theme_name = "corvane-desktop";

}  // namespace corvane::context
