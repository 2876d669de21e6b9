// release_status: asks the engine for the product's release status and passes on the one
// JSON value it prints, written back compact with object keys sorted.
#pragma once

#include <asio.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.hpp"
#include "command/engine_tool_limits.hpp"
#include "command/host.hpp"

namespace corvane::release {

inline constexpr std::string_view CLIENT_KIND = "desktop";
inline constexpr std::string_view RELEASE_CHECK_TIMED_OUT_TEXT = "Release check timed out";
// Prefix of the failure when the engine's output is not one JSON value.
inline constexpr std::string_view RELEASE_STATUS_JSON_PREFIX = "Engine release status: ";

// What follows the engine command's own program and arguments:
// release status --json --client desktop --client-version V --pid P --location L [--force]
std::vector<std::string> release_status_args(std::string_view own_executable, std::uint64_t pid, bool force);

// The failure text when the engine prints more than the cap on standard output. Of its
// standard error the first `cap` bytes are kept and the rest is read and dropped.
std::string output_cap_text(std::size_t cap);

// Runs the check with the engine `executable` in the workspace `cwd` (both canonicalised
// first). The engine's standard input is the null device; both output pipes are read while
// the exit is awaited, all within `limits.release_status_timeout`. An exit code other than 0
// answers the engine's standard error, unchanged but for invalid UTF-8 becoming U+FFFD.
asio::awaitable<Result<command::Json>> release_status(const std::string& executable, const std::string& cwd, bool force,
                                                      const command::EngineToolLimits& limits);

// `executable`, `cwd` (texts), `force` (boolean) → the engine's release status record.
asio::awaitable<Result<command::Json>> release_status_command(command::Host& host, command::Invocation& call);

}  // namespace corvane::release
