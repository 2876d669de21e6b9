// The host's side of the page it shows, whatever window layer shows it: the page's
// generation, the channels and event listeners its calls set up, and the messages on their
// way to it, batched into calls of the page of a bounded size.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.hpp"

namespace corvane::bridge {

// One call of the page's receiving end: one of a few fixed function bodies, with the messages
// as a text argument. The page never runs a script of the messages' own: the web engine keeps
// each script it has run (its source and compiled code) for a while, so that a script per
// batch held tens of megabytes of old messages after a long chat.
struct PageCall {
    // The body, one of those of bridge_script.hpp; it names its arguments `text` and `callback`.
    std::string_view body;
    // A batch: the JSON text of an array of [callback, message] pairs. A piece of a large
    // message: a piece of its JSON text, cut between two UTF-8 sequences.
    std::string text;
    // The last piece of a large message names the callback it goes to; 0: no such argument.
    std::uint64_t callback = 0;
};

// What a window layer does for the page link.
class PageScripts {
public:
    virtual ~PageScripts() = default;
    // Runs `work` on the window layer's thread, in the order posted, from any thread.
    virtual void post(std::function<void()> work) = 0;
    // Whether a page is there to be called (on the window layer's thread).
    virtual bool has_page() const = 0;
    // Makes the call in the page (on the window layer's thread); once the page has run it, or
    // failed to, the layer calls PageLink::taken_by_page(bytes). The link makes the next call
    // only after that.
    virtual void call_page(PageCall call, std::size_t bytes) = 0;
};

inline constexpr std::string_view LISTEN_COMMAND = "plugin:event|listen";
inline constexpr std::string_view UNLISTEN_COMMAND = "plugin:event|unlisten";

class PageLink {
public:
    // Bytes sent that the page has not taken yet (queued here or in a call on its way).
    // Above the limit, senders that can pause wait until the page has taken them.
    static constexpr std::size_t MAX_WAITING_BYTES = 4 << 20;
    // The messages' bytes one call carries, about: a larger message goes in pieces of this size.
    static constexpr std::size_t MAX_DELIVERY_BYTES = 256 << 10;
    // Calls made that the page has not run yet, at most: one runs while the next is on its way.
    static constexpr std::size_t MAX_CALLS_WITH_PAGE = 2;

    // `events`: the events the host emits, the only names the page may listen to.
    PageLink(PageScripts& scripts, std::vector<std::string> events);

    // A new page: the channels and listeners of the one before are gone with it.
    void page_committed();
    // What a call of the current page is given to reach it back.
    std::shared_ptr<command::Page> calling_page();
    // Answers LISTEN_COMMAND and UNLISTEN_COMMAND; false for any other command.
    bool answer_event_call(const command::Invocation& call);
    // Sends the event to every listener of the current page that follows it.
    void emit(const std::string& event, const command::Json& payload);

    // Queues a message (JSON text) for `callback` of the page of `generation`.
    void enqueue(std::uint64_t generation, std::uint64_t callback, std::string payload);
    bool page_keeps_up();
    void when_page_keeps_up(std::function<void()> resume);
    void taken_by_page(std::size_t bytes);

private:
    struct Outgoing {
        std::uint64_t generation;
        std::uint64_t callback;
        std::string payload;  // JSON text
    };
    struct Listener {
        std::uint64_t id;
        std::uint64_t callback;
        std::string event;
    };
    class Channel;
    class CallingPage;

    struct QueuedCall {
        PageCall call;
        std::size_t bytes;
        std::uint64_t generation;
    };

    void flush_outgoing();
    // Turns the next waiting messages into calls (queued); false when none were waiting.
    bool take_outgoing();
    void queue_call(PageCall call, std::size_t bytes, std::uint64_t generation);
    void send_calls();
    void release(std::size_t bytes);
    bool follows(const command::Json& args, const char* key) const;

    PageScripts& scripts_;
    const std::vector<std::string> events_;

    // A new generation begins whenever the page commits a load. Channels and listeners
    // belong to the generation that created them.
    std::atomic<std::uint64_t> generation_{0};

    // Outgoing host-to-page messages, not yet in a call: they wait here while the page has
    // its calls, and the next call takes all that fit.
    std::mutex outgoing_mutex_;
    std::deque<Outgoing> outgoing_;
    bool flush_scheduled_ = false;
    std::size_t waiting_bytes_ = 0;
    std::vector<std::function<void()>> resume_when_taken_;

    // Calls not made yet, and how many the page has not run yet (the window layer's thread
    // only). The web engine runs the calls that have reached the page back to back, in one
    // task: when every call was made at once, a page that fell behind a long replay had one
    // task run the whole backlog (two thirds of a second near its end).
    std::deque<QueuedCall> calls_;
    std::size_t calls_with_page_ = 0;
    bool sending_ = false;

    // Listeners of the current page (guarded: workers emit).
    std::mutex listeners_mutex_;
    std::vector<Listener> listeners_;
    std::uint64_t next_listener_id_ = 1;
};

// The length of the first piece of `text` of at most `limit` bytes that ends between two
// UTF-8 sequences (a call's text must stay UTF-8).
std::size_t piece_length(std::string_view text, std::size_t limit);

}  // namespace corvane::bridge
