// The command bridge (page to host), channels and events (host to page).
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/random.h>
#include <string>

#include "platform/callback_guard.hpp"
#include "bridge/bridge_script.hpp"
#include "bridge/call_message.hpp"
#include "bridge/content_policy.hpp"
#include "shell/glib_owner.hpp"
#include "shell/main_queue.hpp"
#include "shell/web_app_impl.hpp"

namespace corvane::shell {

using namespace bridge;

namespace {

constexpr const char* handler_name = "corvane";

// 128 random bits as hexadecimal; empty when the system has no randomness to give, and then
// no call is answered.
std::string new_page_key() {
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : bytes) {
        key += hex[byte >> 4];
        key += hex[byte & 0xF];
    }
    return key;
}

using ReplyRef = GOwned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// Answers one page call, once, on the GTK thread whichever thread answers. What it holds is
// released on the GTK thread too: the posted work takes over one reference of each.
class ScriptReplyResponder final : public command::Responder {
public:
    ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

    ~ScriptReplyResponder() override {
        auto* reply = reply_;
        auto* context = context_;
        const bool trim = trim_when_done_;
        post_to_main([reply, context, trim] {
            ReplyRef owned_reply(reply);
            GObjectRef<JSCContext> owned_context(context);
            owned_reply.reset();
            owned_context.reset();
            // The copies of the call are gone by now: glibc keeps freed memory of this size
            // in its heap unless told to give it back.
            if (trim) malloc_trim(0);
        });
    }

    void trim_memory_when_done() { trim_when_done_ = true; }

    void resolve(const command::Json& value) override {
        if (answered_.exchange(true)) return;
        auto text = value.dump(-1, ' ', false, command::Json::error_handler_t::replace);
        auto* reply = webkit_script_message_reply_ref(reply_);
        auto* context = JSC_CONTEXT(g_object_ref(context_));
        post_to_main([reply, context, text = std::move(text)] {
            ReplyRef owned_reply(reply);
            GObjectRef<JSCContext> owned_context(context);
            auto result = own_object(jsc_value_new_string(context, text.c_str()));
            webkit_script_message_reply_return_value(reply, result.get());
        });
    }

    void reject(const std::string& text) override {
        if (answered_.exchange(true)) return;
        auto* reply = webkit_script_message_reply_ref(reply_);
        post_to_main([reply, text] {
            ReplyRef owned_reply(reply);
            webkit_script_message_reply_return_error_message(reply, text.c_str());
        });
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};
    bool trim_when_done_ = false;
};

// A message at least this large has its memory given back once answered.
constexpr std::size_t TRIM_AFTER_BYTES = 4 << 20;

class PageChannel final : public command::Channel {
public:
    PageChannel(WebApp::Impl& impl, std::uint64_t generation, std::uint64_t callback)
        : impl_(impl), generation_(generation), callback_(callback) {}

    Result<void> send(std::string json_text) override {
        if (impl_.generation.load() != generation_) return fail("The page that owned this channel has gone.");
        impl_.enqueue(generation_, callback_, std::move(json_text));
        return {};
    }
    bool ready() override { return impl_.page_keeps_up(); }
    void notify_when_ready(std::function<void()> resume) override { impl_.when_page_keeps_up(std::move(resume)); }

private:
    WebApp::Impl& impl_;
    std::uint64_t generation_;
    std::uint64_t callback_;
};

class CallingPage final : public command::Page {
public:
    CallingPage(WebApp::Impl& impl, std::uint64_t generation) : impl_(impl), generation_(generation) {}

    Result<std::shared_ptr<command::Channel>> channel(const command::Json& argument) override {
        if (!argument.is_object()) return fail("expected a channel");
        auto it = argument.find("__corvaneChannel");
        if (it == argument.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() == 0) {
            return fail("expected a channel");
        }
        return std::shared_ptr<command::Channel>(std::make_shared<PageChannel>(impl_, generation_, it->get<std::uint64_t>()));
    }

private:
    WebApp::Impl& impl_;
    std::uint64_t generation_;
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
    // Calls into the handlers are guarded where they answer; this only catches what fails
    // before a call could be formed.
    if (auto text = platform::run_guarded("page message", [&] { static_cast<WebApp::Impl*>(data)->on_message(value, reply); })) {
        webkit_script_message_reply_return_error_message(reply, text->c_str());
    }
    return TRUE;
}

// Runs one call's handler; an exception from it answers the call with its text.
template <class F>
void answer_guarded(const std::string& command, const std::shared_ptr<command::Responder>& responder, F&& handler) {
    if (auto text = platform::run_guarded(command, handler)) responder->reject("Command " + command + " failed: " + *text);
}

}  // namespace

void WebApp::Impl::install_bridge() {
    page_key = new_page_key();
    bridge_script = shell::bridge_script(page_key, config.automation);
    page_policy = policy_with_script_sources(config.content_security_policy, {script_hash_source(bridge_script)});
    auto script = own<webkit_user_script_unref>(
        webkit_user_script_new(bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content_manager, script.get());
    g_signal_connect(content_manager, "script-message-with-reply-received::corvane", G_CALLBACK(on_script_message),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, handler_name, nullptr);
}

bool WebApp::Impl::take_page_key(std::string_view& text) const {
    if (page_key.empty() || !text.starts_with(page_key)) return false;
    text.remove_prefix(page_key.size());
    return true;
}

bool WebApp::Impl::shows_app_page(WebKitWebView* sender) const {
    const char* uri = view && sender == view ? webkit_web_view_get_uri(view) : nullptr;
    return uri && std::string_view(uri).starts_with(std::string(app_origin) + "/");
}

namespace {

// A text message's length in UTF-16 units, read without converting the text.
double string_units(JSCValue* text) {
    auto length = own_object(jsc_value_object_get_property(text, "length"));
    return length && jsc_value_is_number(length.get()) ? jsc_value_to_double(length.get()) : 0;
}

// Reads a message: refused by its length before it is converted, and by its size after. After
// the page key, a line feed marks a call with its large text beside its JSON text.
Result<CallMessage> read_message(const WebApp::Impl& impl, JSCValue* value, double units) {
    // A text never takes fewer UTF-8 bytes than UTF-16 units.
    if (units > static_cast<double>(MAX_CALL_BYTES)) return fail(std::string(CALL_TOO_LARGE_TEXT));
    GBytesOwner bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    std::string_view text(data ? data : "", data ? size : 0);
    Result<CallMessage> message = fail(std::string(NOT_OUR_PAGE_TEXT));
    if (text.size() > MAX_CALL_BYTES) message = fail(std::string(CALL_TOO_LARGE_TEXT));
    else if (!impl.take_page_key(text)) message = fail(std::string(NOT_OUR_PAGE_TEXT));
    else if (text.starts_with('\n')) message = read_call_with_text(text.substr(1));
    // A call's JSON text ends at a NUL character, as a C string of it would; the text beside
    // one is taken whole.
    else message = read_call_message(text.substr(0, ::strnlen(text.data(), text.size())));
    return message;
}

}  // namespace

void WebApp::Impl::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    auto responder = std::make_shared<ScriptReplyResponder>(reply, jsc_value_get_context(value));
    // Only our own page in the main window is answered.
    if (!shows_app_page(view)) {
        responder->reject(std::string(NOT_OUR_PAGE_TEXT));
        return;
    }
    if (!jsc_value_is_string(value)) {
        responder->reject(std::string(INVALID_CALL_TEXT));
        return;
    }
    // The copies of a large call go back to the system once it has been answered.
    const double units = string_units(value);
    if (units >= static_cast<double>(TRIM_AFTER_BYTES)) responder->trim_memory_when_done();
    auto message = read_message(*this, value, units);
    if (!message) {
        responder->reject(message.error());
        return;
    }
    dispatch_call(std::move(*message), responder);
}

void WebApp::Impl::dispatch_call(CallMessage message, const std::shared_ptr<command::Responder>& responder) {
    command::Invocation call;
    call.command = std::move(message.command);
    call.args = std::move(message.args);
    call.responder = responder;
    call.page = std::make_shared<CallingPage>(*this, generation.load());

    const std::string name = call.command;
    if (name.starts_with("plugin:")) {
        answer_guarded(name, responder, [&] { dispatch_builtin(std::move(call)); });
        return;
    }
    answer_guarded(name, responder, [&] {
        if (!invoke_handler || !invoke_handler(std::move(call))) responder->reject("Command " + name + " not found");
    });
}

void WebApp::Impl::dispatch_builtin(command::Invocation call) {
    const auto& args = call.args;
    if (call.command == "plugin:dialog|open") {
        open_file_dialog(*this, args, call.responder);
        return;
    }
    const auto known_event = [&](const char* key) {
        if (!args.is_object()) return false;
        auto it = args.find(key);
        return it != args.end() && it->is_string() &&
               std::find(config.events.begin(), config.events.end(), it->get_ref<const std::string&>()) != config.events.end();
    };
    const auto number = [&](const char* key) {
        if (!args.is_object()) return false;
        auto it = args.find(key);
        return it != args.end() && it->is_number_unsigned();
    };
    if (call.command == "plugin:event|listen") {
        if (!known_event("event") || !number("handler")) {
            call.responder->reject("plugin:event|listen expects the name of an event the host sends and a handler");
            return;
        }
        std::lock_guard lock(listeners_mutex);
        const auto id = next_listener_id++;
        listeners.push_back({id, args["handler"].get<std::uint64_t>(), args["event"].get<std::string>()});
        call.responder->resolve(id);
        return;
    }
    if (call.command == "plugin:event|unlisten") {
        if (!known_event("event") || !number("eventId")) {
            call.responder->reject("plugin:event|unlisten expects the name of an event the host sends and an event id");
            return;
        }
        const auto id = args["eventId"].get<std::uint64_t>();
        const auto& event = args["event"].get_ref<const std::string&>();
        std::lock_guard lock(listeners_mutex);
        std::erase_if(listeners, [&](const Listener& l) { return l.id == id && l.event == event; });
        call.responder->resolve(nullptr);
        return;
    }
    // The page may open the chooser and follow events; nothing else of the shell is granted.
    call.responder->reject("Command " + call.command + " is not allowed for this page.");
}

void WebApp::Impl::page_committed() {
    generation.fetch_add(1);
    std::lock_guard lock(listeners_mutex);
    listeners.clear();
}

void WebApp::Impl::enqueue(std::uint64_t page_generation, std::uint64_t callback, std::string payload) {
    std::lock_guard lock(outgoing_mutex);
    waiting_bytes += payload.size();
    outgoing.push_back({page_generation, callback, std::move(payload)});
    if (!flush_scheduled) {
        flush_scheduled = true;
        post_to_main([this] { flush_outgoing(); });
    }
}

bool WebApp::Impl::page_keeps_up() {
    std::lock_guard lock(outgoing_mutex);
    return waiting_bytes <= MAX_WAITING_BYTES;
}

void WebApp::Impl::when_page_keeps_up(std::function<void()> resume) {
    {
        std::lock_guard lock(outgoing_mutex);
        if (waiting_bytes > MAX_WAITING_BYTES) {
            resume_when_taken.push_back(std::move(resume));
            return;
        }
    }
    resume();
}

void WebApp::Impl::taken_by_page(std::size_t bytes) {
    std::vector<std::function<void()>> resumed;
    {
        std::lock_guard lock(outgoing_mutex);
        waiting_bytes -= std::min(bytes, waiting_bytes);
        if (waiting_bytes <= MAX_WAITING_BYTES) resumed.swap(resume_when_taken);
    }
    for (auto& resume : resumed) resume();
}

namespace {

struct DeliveredBatch {
    WebApp::Impl* impl;
    std::size_t bytes;
};

// The page has run the batch (or failed to): its bytes no longer wait.
void batch_delivered(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<DeliveredBatch> batch(static_cast<DeliveredBatch*>(data));
    GError* error = nullptr;
    const auto value = own_object(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
    GErrorOwner owned_error(error);
    batch->impl->taken_by_page(batch->bytes);
}

}  // namespace

namespace {

// The length of the first piece of `text` of at most `limit` bytes that ends between two
// UTF-8 sequences (the script's text must stay UTF-8).
std::size_t piece_length(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

}  // namespace

void WebApp::Impl::evaluate_delivery(const std::string& script, std::size_t bytes) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, batch_delivered, new DeliveredBatch{this, bytes});
}

void WebApp::Impl::flush_outgoing() {
    std::vector<Outgoing> batch;
    {
        std::lock_guard lock(outgoing_mutex);
        batch.swap(outgoing);
        flush_scheduled = false;
    }
    const auto current = generation.load();
    // Scripts of a bounded size: the page answers calls between two of them, so a flood
    // of events does not hold it up for long.
    std::size_t next = 0;
    while (next < batch.size()) {
        auto& first = batch[next];
        if (view && first.generation == current && first.payload.size() > MAX_SCRIPT_BYTES) {
            // A message larger than a script goes in pieces that the page gathers, so that
            // neither the page nor the web engine's copies hold up more than one piece at a
            // time; the last piece delivers it.
            std::string_view rest = first.payload;
            while (!rest.empty()) {
                const auto length = piece_length(rest, MAX_SCRIPT_BYTES);
                const auto piece = command::Json(std::string(rest.substr(0, length)))
                                       .dump(-1, ' ', false, command::Json::error_handler_t::replace);
                rest.remove_prefix(length);
                std::string script = "window.__corvaneShell.gather(" + piece;
                if (rest.empty()) script += "," + std::to_string(first.callback);
                script += ");";
                evaluate_delivery(script, length);
            }
            std::string().swap(first.payload);
            ++next;
            continue;
        }
        std::size_t bytes = 0;
        std::string script = "window.__corvaneShell.deliver([";
        bool any = false;
        for (; next < batch.size() && bytes < MAX_SCRIPT_BYTES; ++next) {
            const auto& message = batch[next];
            if (any && message.payload.size() > MAX_SCRIPT_BYTES && message.generation == current) break;
            bytes += message.payload.size();
            if (message.generation != current) continue;  // its page has gone
            if (any) script += ',';
            script += '[' + std::to_string(message.callback) + ',' + message.payload + ']';
            any = true;
        }
        if (!view || !any) {
            taken_by_page(bytes);
            continue;
        }
        script += "]);";
        evaluate_delivery(script, bytes);
    }
}

void WebApp::emit(const std::string& event, const command::Json& payload) {
    const auto current = impl_->generation.load();
    std::lock_guard lock(impl_->listeners_mutex);
    for (const auto& listener : impl_->listeners) {
        if (listener.event != event) continue;
        command::Json message = {{"event", event}, {"id", listener.id}, {"payload", payload}};
        impl_->enqueue(current, listener.callback, message.dump(-1, ' ', false, command::Json::error_handler_t::replace));
    }
}

}  // namespace corvane::shell
