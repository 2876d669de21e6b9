/*
 * Looks up a call from the page by name and runs its body in one of two ways: directly on the
 * calling thread, or as a coroutine spawned on the run time. Each table entry sets exactly one of
 * the two bodies, and invoke_handler() chooses by whether in_place is set. Both ways end in
 * answer(), which resolves the call's responder with the JSON or rejects it with the error text,
 * and both turn an exception into such an error.
 */
#include "main/dispatcher.hpp"

#include <array>
#include <optional>

#include "agent/agent_commands.hpp"
#include "common/callback_guard.hpp"
#include "companion/companion_commands.hpp"
#include "dashboard/dashboard_open.hpp"
#include "discovery/discover_command.hpp"
#include "engine/engine_commands.hpp"
#include "main/clipboard_write.hpp"
#include "main/open_external.hpp"
#include "main/preferences_commands.hpp"
#include "release/release_restart.hpp"
#include "release/release_status.hpp"
#include "release/release_update.hpp"

namespace corvane::desktop {

namespace {

// Exact, case-sensitive names. Commands join this table as their bodies are built.
const std::array command_table{
    CommandEntry{"engine_start", nullptr, engine::engine_start_command},
    CommandEntry{"engine_write", nullptr, engine::engine_write_command},
    CommandEntry{"engine_stop", nullptr, engine::engine_stop_command},
    CommandEntry{"engine_discover", nullptr, discovery::engine_discover_command, true},
    CommandEntry{"release_status", nullptr, release::release_status_command, true},
    CommandEntry{"release_update", nullptr, release::release_update_command, true},
    CommandEntry{"release_restart", nullptr, release::release_restart_command},
    CommandEntry{"dashboard_open", nullptr, dashboard::dashboard_open_command, true},
    CommandEntry{"open_external", nullptr, open_external_command, true},
    CommandEntry{"clipboard_write", clipboard_write_command, nullptr},
    CommandEntry{"preferences_load", preferences_load_command, nullptr},
    CommandEntry{"preferences_save", preferences_save_command, nullptr},
    CommandEntry{"companion_info", companion::companion_info_command, nullptr},
    CommandEntry{"companion_view", companion::companion_view_command, nullptr},
    CommandEntry{"companion_hide", companion::companion_hide_command, nullptr},
    CommandEntry{"companion_quit", companion::companion_quit_command, nullptr},
    CommandEntry{"agent_load", nullptr, agent::agent_load_command},
    CommandEntry{"agent_save", nullptr, agent::agent_save_command},
    CommandEntry{"agent_find", agent::agent_find_command, nullptr},
    CommandEntry{"agent_terminal", nullptr, agent::agent_terminal_command},
};

void answer(command::Responder& responder, const Result<command::Json>& result) {
    if (result) responder.resolve(*result);
    else responder.reject(result.error());
}

// A body that throws broke an invariant of its own; the call is still answered, with the
// exception's text, and the process goes on.
Result<command::Json> escaped(const std::string& command, const std::string& text) {
    return fail("Command " + command + " failed: " + text);
}

// The call is taken by value so that it lives in the coroutine's frame after invoke_handler() has
// returned. The entry may be a reference because the table is never destroyed while the program
// runs its tasks; the host must outlive the task. The body receives the call by reference and must
// leave its responder in place for the answer.
asio::awaitable<void> run_task(command::Host& host, const CommandEntry& entry, command::Invocation call) {
    std::optional<Result<command::Json>> result;
    try {
        // Declared outside the condition so that a permit, once acquired, is held while the body
        // runs. It is released at the end of the try block, also when the body throws, and so
        // before the call is answered.
        platform::AsyncSemaphore::Permit turn;
        if (entry.starts_processes) turn = co_await host.process_calls->acquire();
        result.emplace(co_await entry.task(host, call));
    } catch (...) {
        const auto text = platform::current_exception_text();
        platform::log_escaped_exception(call.command, text);
        result.emplace(escaped(call.command, text));
    }
    answer(*call.responder, *result);
}

}  // namespace

// The pointer refers to the table itself, so it stays valid after `name` is gone; null means there
// is no such command.
const CommandEntry* find_command(std::string_view name) {
    for (const auto& entry : command_table) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

bool invoke_handler(command::Host& host, command::Invocation call) {
    const CommandEntry* entry = find_command(call.command);
    // False leaves the call unanswered. A known command gives true even when its body fails, as
    // the failure goes to the responder.
    if (!entry) return false;
    if (entry->in_place) {
        std::optional<Result<command::Json>> result;
        // run_guarded() gives a text only when the body threw, so result holds a value on either
        // path before it is read.
        if (auto text = platform::run_guarded(call.command, [&] { result.emplace(entry->in_place(host, call)); })) {
            result.emplace(escaped(call.command, *text));
        }
        answer(*call.responder, *result);
    } else {
        host.runtime.spawn(run_task(host, *entry, std::move(call)));
    }
    return true;
}

}  // namespace corvane::desktop
