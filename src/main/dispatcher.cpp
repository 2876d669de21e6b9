#include "main/dispatcher.hpp"

#include <array>

#include "companion/companion_commands.hpp"
#include "dashboard/dashboard_open.hpp"
#include "discovery/discover_command.hpp"
#include "engine/engine_commands.hpp"
#include "main/open_external.hpp"
#include "main/preferences_commands.hpp"
#include "release/release_restart.hpp"
#include "release/release_status.hpp"
#include "release/release_update.hpp"

namespace corvane::host {

namespace {

// Exact, case-sensitive names. Commands join this table as their bodies are built.
const std::array command_table{
    CommandEntry{"engine_start", nullptr, engine::engine_start_command},
    CommandEntry{"engine_write", nullptr, engine::engine_write_command},
    CommandEntry{"engine_stop", nullptr, engine::engine_stop_command},
    CommandEntry{"engine_discover", nullptr, discovery::engine_discover_command},
    CommandEntry{"release_status", nullptr, release::release_status_command},
    CommandEntry{"release_update", nullptr, release::release_update_command},
    CommandEntry{"release_restart", nullptr, release::release_restart_command},
    CommandEntry{"dashboard_open", nullptr, dashboard::dashboard_open_command},
    CommandEntry{"open_external", open_external_command, nullptr},
    CommandEntry{"preferences_load", preferences_load_command, nullptr},
    CommandEntry{"preferences_save", preferences_save_command, nullptr},
    CommandEntry{"companion_info", companion::companion_info_command, nullptr},
    CommandEntry{"companion_view", companion::companion_view_command, nullptr},
    CommandEntry{"companion_hide", companion::companion_hide_command, nullptr},
    CommandEntry{"companion_quit", companion::companion_quit_command, nullptr},
};

void answer(command::Responder& responder, const Result<command::Json>& result) {
    if (result) responder.resolve(*result);
    else responder.reject(result.error());
}

asio::awaitable<void> run_task(command::Host& host, TaskBody body, command::Invocation call) {
    auto result = co_await body(host, call);
    answer(*call.responder, result);
}

}  // namespace

const CommandEntry* find_command(std::string_view name) {
    for (const auto& entry : command_table) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

bool invoke_handler(command::Host& host, command::Invocation call) {
    const CommandEntry* entry = find_command(call.command);
    if (!entry) return false;
    if (entry->in_place) {
        answer(*call.responder, entry->in_place(host, call));
    } else {
        host.runtime.spawn(run_task(host, entry->task, std::move(call)));
    }
    return true;
}

}  // namespace corvane::host
