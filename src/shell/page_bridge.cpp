// The GTK side of the command bridge (page to host) and of channels and events (host to
// page): the script message handler, the replies, and running the bridge core's scripts.
#include <malloc.h>

#include <sys/random.h>
#include <atomic>
#include <string>
#include <vector>

#include "bridge/bridge_script.hpp"
#include "bridge/call_message.hpp"
#include "bridge/content_policy.hpp"
#include "bridge/page_message.hpp"
#include "common/callback_guard.hpp"
#include "shell/glib_owner.hpp"
#include "shell/main_queue.hpp"
#include "shell/web_app_impl.hpp"

namespace corvane::shell {

using bridge::CALL_TOO_LARGE_TEXT;
using bridge::CallMessage;
using bridge::INVALID_CALL_TEXT;
using bridge::MAX_CALL_BYTES;
using bridge::NOT_OUR_PAGE_TEXT;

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

// The SHA-256 digest of a script's text.
std::vector<unsigned char> sha256_digest(std::string_view text) {
    GOwned<GChecksum, g_checksum_free> checksum(g_checksum_new(G_CHECKSUM_SHA256));
    g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
    std::vector<unsigned char> digest(32);
    gsize length = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &length);
    digest.resize(length);
    return digest;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    // Calls into the handlers are guarded where they answer; this only catches what fails
    // before a call could be formed.
    if (auto text = platform::run_guarded("page message",
                                          [&] { static_cast<WebApp::Impl*>(data)->on_message(value, reply); })) {
        webkit_script_message_reply_return_error_message(reply, text->c_str());
    }
    return TRUE;
}

// Runs one call's handler; an exception from it answers the call with its text.
template <class F>
void answer_guarded(const std::string& command, const std::shared_ptr<command::Responder>& responder, F&& handler) {
    if (auto text = platform::run_guarded(command, handler))
        responder->reject("Command " + command + " failed: " + *text);
}

}  // namespace

void WebApp::Impl::install_bridge() {
    page_key = new_page_key();
    bridge_script = bridge::bridge_script(page_key, config.automation);
    page_policy = bridge::policy_with_script_sources(config.content_security_policy,
                                                     {bridge::script_hash_source(sha256_digest(bridge_script))});
    auto script = own<webkit_user_script_unref>(
        webkit_user_script_new(bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content_manager, script.get());
    g_signal_connect(content_manager, "script-message-with-reply-received::corvane", G_CALLBACK(on_script_message),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, handler_name, nullptr);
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

// Reads a message: refused by its length before it is converted, then read by the bridge core.
Result<CallMessage> read_message(const WebApp::Impl& impl, JSCValue* value, double units) {
    // A text never takes fewer UTF-8 bytes than UTF-16 units.
    if (units > static_cast<double>(MAX_CALL_BYTES)) return fail(std::string(CALL_TOO_LARGE_TEXT));
    GBytesOwner bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return bridge::read_page_message(std::string_view(data ? data : "", data ? size : 0), impl.page_key);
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
    call.page = link->calling_page();

    const std::string name = call.command;
    if (name.starts_with("plugin:")) {
        answer_guarded(name, responder, [&] { dispatch_builtin(call); });
        return;
    }
    answer_guarded(name, responder, [&] {
        if (!invoke_handler || !invoke_handler(std::move(call))) responder->reject("Command " + name + " not found");
    });
}

void WebApp::Impl::dispatch_builtin(const command::Invocation& call) {
    const auto& args = call.args;
    if (call.command == "plugin:dialog|open") {
        open_file_dialog(*this, args, call.responder);
        return;
    }
    if (link->answer_event_call(call)) return;
    // The page may open the chooser and follow events; nothing else of the shell is granted.
    call.responder->reject("Command " + call.command + " is not allowed for this page.");
}

void WebApp::Impl::post(std::function<void()> work) { post_to_main(std::move(work)); }

namespace {

struct DeliveredBatch {
    WebApp::Impl* impl;
    std::size_t bytes;
};

// The page has run the call (or failed to): its bytes no longer wait.
void batch_delivered(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<DeliveredBatch> batch(static_cast<DeliveredBatch*>(data));
    GError* error = nullptr;
    const auto value =
        own_object(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
    GErrorOwner owned_error(error);
    batch->impl->link->taken_by_page(batch->bytes);
}

// A text argument: a GVariant string holds valid UTF-8 only (the link's texts are; anything
// else would have spoilt a script as well).
GVariant* text_argument(const std::string& text) {
    if (g_utf8_validate_len(text.data(), text.size(), nullptr)) return g_variant_new_string(text.c_str());
    return g_variant_new_take_string(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

}  // namespace

void WebApp::Impl::call_page(bridge::PageCall call, std::size_t bytes) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "text", text_argument(call.text));
    std::string().swap(call.text);
    if (call.callback != 0)
        g_variant_builder_add(&arguments, "{sv}", "callback", g_variant_new_double(static_cast<double>(call.callback)));
    GVariantOwner owned(g_variant_ref_sink(g_variant_builder_end(&arguments)));
    webkit_web_view_call_async_javascript_function(view, call.body.data(), static_cast<gssize>(call.body.size()),
                                                   owned.get(), nullptr, nullptr, nullptr, batch_delivered,
                                                   new DeliveredBatch{this, bytes});
}

void WebApp::emit(const std::string& event, const command::Json& payload) {
    if (impl_->link) impl_->link->emit(event, payload);
}

}  // namespace corvane::shell
