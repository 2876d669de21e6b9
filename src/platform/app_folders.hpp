// The application's per-user folders, named after the application identifier: on POSIX
// the XDG base directories, on Windows the known folders of the roaming (configuration) and
// the local (logs) application data, which the environment plays no part in.
// Nothing here creates a folder.
#pragma once

#include <filesystem>

#include "common/result.hpp"
#include "platform/environment.hpp"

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

// Creates `folder` (one of the folders above) and every missing folder above it, but never
// the home folder itself: a home folder that does not exist is not made, with its whole
// tree, behind the user's back. Failures: "The home folder {home} does not exist." and
// "{folder}: {the system's text}".
Result<void> create_app_folder(const std::filesystem::path& folder, const Environment& env);

// POSIX only. An XDG base folder: the variable when it holds an absolute path (an empty or relative
// value is ignored, as the XDG base-directory rules ask), else $HOME joined with `fallback`
// when HOME is an absolute path; else "unknown path: neither {variable} nor HOME is set to
// an absolute folder".
Result<std::filesystem::path> xdg_base_folder(const Environment& env, std::string_view variable,
                                              std::string_view fallback);

}  // namespace corvane::platform
