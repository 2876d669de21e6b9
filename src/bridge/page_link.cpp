#include "bridge/page_link.hpp"

#include <algorithm>

#include "bridge/bridge_script.hpp"

namespace corvane::bridge {

class PageLink::Channel final : public command::Channel {
public:
    Channel(PageLink& link, std::uint64_t generation, std::uint64_t callback)
        : link_(link), generation_(generation), callback_(callback) {}

    Result<void> send(std::string json_text) override {
        if (link_.generation_.load() != generation_) return fail("The page that owned this channel has gone.");
        link_.enqueue(generation_, callback_, std::move(json_text));
        return {};
    }
    bool ready() override { return link_.page_keeps_up(); }
    void notify_when_ready(std::function<void()> resume) override { link_.when_page_keeps_up(std::move(resume)); }

private:
    PageLink& link_;
    std::uint64_t generation_;
    std::uint64_t callback_;
};

class PageLink::CallingPage final : public command::Page {
public:
    CallingPage(PageLink& link, std::uint64_t generation) : link_(link), generation_(generation) {}

    Result<std::shared_ptr<command::Channel>> channel(const command::Json& argument) override {
        if (!argument.is_object()) return fail("expected a channel");
        auto it = argument.find("__corvaneChannel");
        if (it == argument.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() == 0) {
            return fail("expected a channel");
        }
        return std::shared_ptr<command::Channel>(
            std::make_shared<PageLink::Channel>(link_, generation_, it->get<std::uint64_t>()));
    }

private:
    PageLink& link_;
    std::uint64_t generation_;
};

PageLink::PageLink(PageScripts& scripts, std::vector<std::string> events)
    : scripts_(scripts), events_(std::move(events)) {}

void PageLink::page_committed() {
    generation_.fetch_add(1);
    // The new page is called at once; a call still with the old one reports itself taken when
    // the web engine is done with it.
    calls_with_page_ = 0;
    {
        std::lock_guard lock(listeners_mutex_);
        listeners_.clear();
    }
    // Calls made for the old page are dropped, and their bytes no longer hold senders up.
    send_calls();
}

std::shared_ptr<command::Page> PageLink::calling_page() {
    return std::make_shared<CallingPage>(*this, generation_.load());
}

bool PageLink::follows(const command::Json& args, const char* key) const {
    if (!args.is_object()) return false;
    auto it = args.find(key);
    return it != args.end() && it->is_string() &&
           std::ranges::find(events_, it->get_ref<const std::string&>()) != events_.end();
}

bool PageLink::answer_event_call(const command::Invocation& call) {
    const auto& args = call.args;
    const auto number = [&](const char* key) {
        if (!args.is_object()) return false;
        auto it = args.find(key);
        return it != args.end() && it->is_number_unsigned();
    };
    if (call.command == LISTEN_COMMAND) {
        if (!follows(args, "event") || !number("handler")) {
            call.responder->reject("plugin:event|listen expects the name of an event the host sends and a handler");
            return true;
        }
        std::lock_guard lock(listeners_mutex_);
        const auto id = next_listener_id_++;
        listeners_.push_back({id, args["handler"].get<std::uint64_t>(), args["event"].get<std::string>()});
        call.responder->resolve(id);
        return true;
    }
    if (call.command == UNLISTEN_COMMAND) {
        if (!follows(args, "event") || !number("eventId")) {
            call.responder->reject("plugin:event|unlisten expects the name of an event the host sends and an event id");
            return true;
        }
        const auto id = args["eventId"].get<std::uint64_t>();
        const auto& event = args["event"].get_ref<const std::string&>();
        std::lock_guard lock(listeners_mutex_);
        std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event; });
        call.responder->resolve(nullptr);
        return true;
    }
    return false;
}

void PageLink::emit(const std::string& event, const command::Json& payload) {
    const auto current = generation_.load();
    std::lock_guard lock(listeners_mutex_);
    for (const auto& listener : listeners_) {
        if (listener.event != event) continue;
        command::Json message = {{"event", event}, {"id", listener.id}, {"payload", payload}};
        enqueue(current, listener.callback, message.dump(-1, ' ', false, command::Json::error_handler_t::replace));
    }
}

void PageLink::enqueue(std::uint64_t page_generation, std::uint64_t callback, std::string payload) {
    std::lock_guard lock(outgoing_mutex_);
    waiting_bytes_ += payload.size();
    outgoing_.push_back({page_generation, callback, std::move(payload)});
    if (!flush_scheduled_) {
        flush_scheduled_ = true;
        scripts_.post([this] { flush_outgoing(); });
    }
}

bool PageLink::page_keeps_up() {
    std::lock_guard lock(outgoing_mutex_);
    return waiting_bytes_ <= MAX_WAITING_BYTES;
}

void PageLink::when_page_keeps_up(std::function<void()> resume) {
    {
        std::lock_guard lock(outgoing_mutex_);
        if (waiting_bytes_ > MAX_WAITING_BYTES) {
            resume_when_taken_.push_back(std::move(resume));
            return;
        }
    }
    resume();
}

void PageLink::taken_by_page(std::size_t bytes) {
    if (calls_with_page_ > 0) --calls_with_page_;
    release(bytes);
    send_calls();
}

void PageLink::queue_call(PageCall call, std::size_t bytes, std::uint64_t generation) {
    calls_.push_back({std::move(call), bytes, generation});
}

void PageLink::send_calls() {
    // A layer may report a call taken from within call_page: the loop below goes on.
    if (sending_) return;
    sending_ = true;
    while (calls_with_page_ < MAX_CALLS_WITH_PAGE) {
        // Messages become calls only as the page is ready for one: those that came meanwhile
        // go together, instead of a call each waiting its turn.
        if (calls_.empty() && !take_outgoing()) break;
        if (calls_.empty()) continue;  // all of them were for a page that has gone
        auto next = std::move(calls_.front());
        calls_.pop_front();
        // Made for a page that has gone since: its callbacks are not this page's.
        if (next.generation != generation_.load() || !scripts_.has_page()) {
            release(next.bytes);
            continue;
        }
        ++calls_with_page_;
        scripts_.call_page(std::move(next.call), next.bytes);
    }
    sending_ = false;
}

void PageLink::release(std::size_t bytes) {
    std::vector<std::function<void()>> resumed;
    {
        std::lock_guard lock(outgoing_mutex_);
        waiting_bytes_ -= std::min(bytes, waiting_bytes_);
        if (waiting_bytes_ <= MAX_WAITING_BYTES) resumed.swap(resume_when_taken_);
    }
    for (auto& resume : resumed) resume();
}

std::size_t piece_length(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

void PageLink::flush_outgoing() {
    {
        std::lock_guard lock(outgoing_mutex_);
        flush_scheduled_ = false;
    }
    send_calls();
}

bool PageLink::take_outgoing() {
    const auto current = generation_.load();
    std::vector<Outgoing> batch;
    {
        std::lock_guard lock(outgoing_mutex_);
        if (outgoing_.empty()) return false;
        // One call's worth: the small messages that fit, or a large one alone (in pieces).
        for (std::size_t bytes = 0; !outgoing_.empty() && bytes < MAX_DELIVERY_BYTES;) {
            auto& message = outgoing_.front();
            if (!batch.empty() && message.generation == current && message.payload.size() > MAX_DELIVERY_BYTES) break;
            bytes += message.payload.size();
            batch.push_back(std::move(message));
            outgoing_.pop_front();
        }
    }
    const bool page = scripts_.has_page();
    // Calls of a bounded size: the page answers calls between two of them, so a flood of
    // events does not hold it up for long.
    std::size_t next = 0;
    while (next < batch.size()) {
        auto& first = batch[next];
        if (page && first.generation == current && first.payload.size() > MAX_DELIVERY_BYTES) {
            // A message larger than a call goes in pieces that the page gathers, so that
            // neither the page nor the web engine's copies hold up more than one piece at a
            // time; the last piece delivers it.
            std::string_view rest = first.payload;
            while (!rest.empty()) {
                const auto length = piece_length(rest, MAX_DELIVERY_BYTES);
                PageCall call{GATHER_BODY, std::string(rest.substr(0, length))};
                rest.remove_prefix(length);
                if (rest.empty()) {
                    call.body = GATHER_LAST_BODY;
                    call.callback = first.callback;
                }
                queue_call(std::move(call), length, current);
            }
            std::string().swap(first.payload);
            ++next;
            continue;
        }
        std::size_t bytes = 0;
        std::string text = "[";
        bool any = false;
        for (; next < batch.size() && bytes < MAX_DELIVERY_BYTES; ++next) {
            const auto& message = batch[next];
            if (any && message.payload.size() > MAX_DELIVERY_BYTES && message.generation == current) break;
            bytes += message.payload.size();
            if (message.generation != current) continue;  // its page has gone
            if (any) text += ',';
            text += '[';
            text += std::to_string(message.callback);
            text += ',';
            text += message.payload;
            text += ']';
            any = true;
        }
        if (!page || !any) {
            release(bytes);
            continue;
        }
        text += ']';
        queue_call({DELIVER_BODY, std::move(text)}, bytes, current);
    }
    return true;
}

}  // namespace corvane::bridge
