/*
 * Builds the configuration and log folders by the XDG rules: the XDG variable first, then HOME
 * plus a fixed subfolder, then the application's identifier. It only composes paths and creates
 * nothing.
 */
#include "platform/app_folders.hpp"

#include "context/app_identity.hpp"

namespace corvane::platform {

namespace {

std::optional<std::filesystem::path> absolute_value(const Environment& env, std::string_view name) {
    auto value = env.get_non_empty(name);
    // The value is non-empty here, so reading its first character is valid. A relative value
    // counts as unset: XDG_CONFIG_HOME=conf with HOME=/home/u gives /home/u/.config.
    if (!value || (*value)[0] != '/') return std::nullopt;
    return std::filesystem::path(*value);
}

}  // namespace

Result<std::filesystem::path> xdg_base_folder(const Environment& env, std::string_view variable,
                                              std::string_view fallback) {
    if (auto base = absolute_value(env, variable)) return *base;
    // `fallback` must stay relative, because joining an absolute path would discard the home
    // folder.
    if (auto home = absolute_value(env, "HOME")) return *home / fallback;
    return fail(std::string(UNKNOWN_PATH_TEXT) + ": neither " + std::string(variable) +
                " nor HOME is set to an absolute folder");
}

Result<std::filesystem::path> config_folder(const Environment& env) {
    auto base = xdg_base_folder(env, "XDG_CONFIG_HOME", ".config");
    if (!base) return base.failure();
    return *base / context::identifier;
}

Result<std::filesystem::path> config_folder() { return config_folder(Environment::from_process()); }

Result<std::filesystem::path> log_folder(const Environment& env) {
    auto base = xdg_base_folder(env, "XDG_STATE_HOME", ".local/state");
    if (!base) return base.failure();
    return *base / context::identifier / "logs";
}

Result<std::filesystem::path> log_folder() { return log_folder(Environment::from_process()); }

}  // namespace corvane::platform
