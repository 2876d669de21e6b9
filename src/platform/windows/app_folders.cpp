#include "platform/app_folders.hpp"

#include "context/app_identity.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

namespace {

// The variable's folder joined with the application identifier; an unset or empty
// variable leaves the folder unknown.
Result<std::filesystem::path> application_folder(const Environment& env, std::string_view variable) {
    auto base = env.get_non_empty(variable);
    if (!base) return fail(std::string(UNKNOWN_PATH_TEXT));
    return std::filesystem::path(to_wide(*base)) / std::filesystem::path(to_wide(context::identifier));
}

}  // namespace

// %APPDATA%\ai.corvane.desktop: the roaming application data.
Result<std::filesystem::path> config_folder(const Environment& env) { return application_folder(env, "APPDATA"); }
Result<std::filesystem::path> config_folder() { return config_folder(Environment::from_process()); }

// %LOCALAPPDATA%\ai.corvane.desktop\logs: logs stay on this machine.
Result<std::filesystem::path> log_folder(const Environment& env) {
    auto folder = application_folder(env, "LOCALAPPDATA");
    if (!folder) return folder;
    return *folder / L"logs";
}
Result<std::filesystem::path> log_folder() { return log_folder(Environment::from_process()); }

}  // namespace corvane::platform
