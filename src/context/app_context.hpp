// The configuration compiled into the host: identity, the main window, the content
// security policy and the embedded front end. Built once at start-up.
#pragma once

#include <string>

#include "command/app_config.hpp"
#include "context/app_identity.hpp"
#include "context/asset_table.hpp"

namespace corvane::context {

inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view main_window_title = "Corvane";
inline constexpr command::Size main_window_size{1180, 800};
inline constexpr command::Size main_window_min_size{680, 500};

// The six directives, in order; connect-src names only the shell's IPC endpoint.
std::string content_security_policy();

struct ApplicationContext {
    command::WebAppConfig shell_config;
};

// Takes nothing but the assets: no file, variable or argument changes the configuration.
ApplicationContext build_application_context(const AssetProvider& assets);

}  // namespace corvane::context
