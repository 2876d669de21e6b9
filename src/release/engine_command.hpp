// The command that runs the engine for the release status check and the update: an
// engine installed as a source checkout with its own virtual environment runs as the
// module corvane_cli.main of that environment's interpreter, any other executable directly.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/paths.hpp"
#include "platform/process_spawn.hpp"

namespace corvane::release {

// A prepared child process, not yet started: program and leading arguments set, all three
// standard streams piped, ended on release, the host's working folder and environment.
// Callers append their own arguments and adjust the rest before starting it once.
using EngineCommand = platform::SpawnOptions;

// Answers whether a path names a regular file (links followed; any error counts as no).
using RegularFileProbe = std::function<bool(const std::string& path)>;

// The launcher names that may belong to a source checkout. Windows: 11 bytes compared
// without regard to ASCII letter case; POSIX: this exact name.
inline constexpr std::string_view WINDOWS_LAUNCHER_NAMES[] = {"corvane.exe", "corvane.cmd"};
inline constexpr std::string_view POSIX_LAUNCHER_NAME = "corvane";
inline constexpr std::string_view CHECKOUT_SUBFOLDER = "corvane-agent";
inline constexpr std::string_view WINDOWS_INTERPRETER = "venv/Scripts/python.exe";
inline constexpr std::string_view POSIX_INTERPRETER = "venv/bin/python";
inline constexpr std::string_view CHECKOUT_MARKER = "corvane_cli/main.py";
inline constexpr std::string_view ENGINE_MODULE = "corvane_cli.main";

// Whether the executable's file name is one a source checkout's launcher has.
bool is_checkout_launcher_name(std::string_view file_name, platform::PathStyle style);

// The parent of `path` by components: nothing for a path that is empty or ends in a root or
// prefix ("/", "C:\", "\\?\C:\"), "" for a single relative name.
std::optional<std::string> parent_folder(std::string_view path, platform::PathStyle style);

// With folder 1 the executable's folder, folder 2 its parent and folder 3 the parent of
// that, the checkout roots tried in order are folder 3 (when there is one), folder 2, and
// folder 2 joined with "corvane-agent". The first root holding both the interpreter and the
// marker as regular files wins; the interpreter path is kept as joined, never resolved
// (resolving its link would leave the virtual environment). At most six probes; none for a
// name that is no launcher's.
EngineCommand engine_command(std::string_view executable, platform::PathStyle style,
                             const RegularFileProbe& is_regular_file);

// The native form, probing the real file system.
EngineCommand engine_command(std::string_view executable);

// The path (UTF-8) names a regular file, links followed.
bool is_regular_file(const std::string& path);

}  // namespace corvane::release
