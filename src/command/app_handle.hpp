// What host code may ask of the running application, from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "command/command.hpp"
#include "command/state_registry.hpp"
#include "command/window.hpp"

namespace corvane::command {

class AppHandle {
public:
    virtual ~AppHandle() = default;

    virtual StateRegistry& states() = 0;

    // Sends an event to every listening page.
    virtual void emit(const std::string& event, const Json& payload) = 0;

    // Ends the event loop with this exit code (the final exit event follows).
    virtual void exit(int code) = 0;

    // Ends the event loop and, after clean-up, starts the program anew.
    virtual void request_restart() = 0;

    // Runs `fn` on the event-loop thread (queued; returns at once).
    virtual void run_on_main(std::function<void()> fn) = 0;

    // The window labelled `main`, or null when there is none. Event-loop thread only.
    virtual Window* main_window() = 0;

    // Puts UTF-8 text on the system clipboard, whose owner serves it from then on.
    // Event-loop thread only.
    virtual Result<void> set_clipboard_text(std::string text) = 0;
};

}  // namespace corvane::command
