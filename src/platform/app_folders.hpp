// The application's per-user folders, named after the application identifier: on POSIX
// the XDG base directories, on Windows the known folders of the roaming (configuration) and
// the local (logs) application data, which the environment plays no part in.
// Nothing here creates a folder.
#pragma once

#include <filesystem>

#include "platform/environment.hpp"
#include "platform/result.hpp"

namespace corvane::platform {

// The shell's text when a folder cannot be resolved.
inline constexpr std::string_view UNKNOWN_PATH_TEXT = "unknown path";

// ${XDG_CONFIG_HOME:-$HOME/.config}/ai.corvane.desktop; RoamingAppData\ai.corvane.desktop
Result<std::filesystem::path> config_folder(const Environment& env);
Result<std::filesystem::path> config_folder();
// ${XDG_STATE_HOME:-$HOME/.local/state}/ai.corvane.desktop/logs;
// LocalAppData\ai.corvane.desktop\logs
Result<std::filesystem::path> log_folder(const Environment& env);
Result<std::filesystem::path> log_folder();

// POSIX only. An XDG base folder: the variable when it holds an absolute path (an empty or relative
// value is ignored, as the XDG base-directory rules ask), else $HOME joined with `fallback`
// when HOME is an absolute path; else "unknown path".
Result<std::filesystem::path> xdg_base_folder(const Environment& env, std::string_view variable,
                                              std::string_view fallback);

}  // namespace corvane::platform
