// release_update: runs the engine's own updater in the workspace, its output appended to
// product-update.log, and answers once it has exited. The host never ends the updater: it
// may outlive the client.
#pragma once

#include <asio.hpp>
#include <string>
#include <string_view>

#include "command/command.hpp"
#include "command/host.hpp"
#include "common/paths.hpp"
#include "platform/environment.hpp"
#include "platform/exit_status.hpp"

namespace corvane::release {

inline constexpr std::string_view UPDATE_LOG_NAME = "product-update.log";
inline constexpr std::string_view UPDATE_NOT_FINISHED_TEXT =
    "The engine update did not finish. Check product-update.log and retry Update Corvane.";
// The updater's exit codes that mean it has finished.
inline constexpr int UPDATE_FINISHED_CODES[] = {0, 3};

// Sets PYTHONUNBUFFERED=1, replacing any variable of that name. Windows names compare
// without regard to ASCII letter case, so every spelling of it goes first there.
void set_unbuffered_env(platform::Environment& env, platform::PathStyle style);

// Whether the updater's exit means it finished (exit code 0 or 3; never a signal).
bool update_finished(const platform::ExitStatus& status);

// "update --yes" with the engine command of the canonical `executable`, in the canonical
// `cwd`, standard input the null device, both output streams appended to the log.
asio::awaitable<Result<void>> release_update(const std::string& executable, const std::string& cwd);

// `executable`, `cwd` (texts) → null.
asio::awaitable<Result<command::Json>> release_update_command(command::Host& host, command::Invocation& call);

}  // namespace corvane::release
