// What a host command sees of the shell: its call, its answer, and the channels of the
// page that called it. Free of GTK, so commands are testable without a window.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "common/result.hpp"

namespace corvane::command {

// Insertion order is kept, so records reach the page with their keys in the order written.
using Json = nlohmann::ordered_json;

// Answers one page call exactly once. Safe to use from any thread.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void resolve(const Json& value) = 0;
    virtual void reject(const std::string& text) = 0;
};

// Messages from the host to one page, delivered in send order. Sending fails once that
// page has gone. Safe to use from any thread.
class Channel {
public:
    virtual ~Channel() = default;
    // `json_text` is one JSON value, already written.
    virtual Result<void> send(std::string json_text) = 0;
    // Whether the page has taken enough of what was sent for a sender that can pause (the
    // reader of a pipe) to send more.
    virtual bool ready() { return true; }
    // Calls `resume` once ready, from any thread: at once when ready already.
    // By value: the overrides keep `resume` until the page has caught up.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void notify_when_ready(std::function<void()> resume) { resume(); }
};

// The page that made a call.
class Page {
public:
    virtual ~Page() = default;
    // Reads a channel argument (the page's `{"__corvaneChannel": id}` form).
    virtual Result<std::shared_ptr<Channel>> channel(const Json& argument) = 0;
};

struct Invocation {
    std::string command;
    Json args;  // the call's argument object
    std::shared_ptr<Responder> responder;
    std::shared_ptr<Page> page;
};

}  // namespace corvane::command
