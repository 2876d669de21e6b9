// The IPC endpoint: calls with one large text argument, posted by the page as a request body
// (docs/bridge.md). The text reaches the host as the bytes the page's fetch wrote, with no
// JSON escaping on the page and no string conversion here.
#include <libsoup/soup.h>
#include <malloc.h>
#include <setjmp.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/callback_guard.hpp"
#include "shell/main_queue.hpp"
#include "shell/web_app_impl.hpp"

namespace corvane::shell {

namespace {

// A response of the endpoint: 200 with the result's JSON text, 400 with a failure's text.
void finish_request(WebKitURISchemeRequest* request, guint status, const std::string& body) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    // The header map replaces WebKit's own, so the content type must be in it as well.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "text/plain; charset=utf-8");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The page reads the answer across origins; only the application origin may.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(app_origin).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Answers one request, once, on the GTK thread whichever thread answers. A request left
// unanswered when the call is dropped is ended as a failed load, never kept open.
class SchemeReplyResponder final : public command::Responder {
public:
    explicit SchemeReplyResponder(WebKitURISchemeRequest* request)
        : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

    ~SchemeReplyResponder() override {
        auto* request = request_;
        const bool answered = answered_.load();
        const bool trim = trim_when_done_;
        post_to_main([request, answered, trim] {
            // The copies of a large call are gone by now: their memory goes back to the system.
            if (trim) malloc_trim(0);
            if (!answered) {
                GError* error = g_error_new_literal(g_quark_from_static_string("corvane-shell"), 500,
                                                    "The command ended without an answer.");
                webkit_uri_scheme_request_finish_error(request, error);
                g_error_free(error);
            }
            g_object_unref(request);
        });
    }

    void resolve(const command::Json& value) override {
        if (answered_.exchange(true)) return;
        answer(200, value.dump(-1, ' ', false, command::Json::error_handler_t::replace));
    }

    void reject(const std::string& text) override {
        if (answered_.exchange(true)) return;
        answer(400, text);
    }

    void trim_memory_when_done() { trim_when_done_ = true; }

private:
    void answer(guint status, std::string body) {
        auto* request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request_));
        post_to_main([request, status, body = std::move(body)] {
            finish_request(request, status, body);
            g_object_unref(request);
        });
    }

    WebKitURISchemeRequest* request_;
    std::atomic<bool> answered_{false};
    bool trim_when_done_ = false;
};

// The request body, read into a buffer kept for the next call: fresh memory of megabytes
// costs more in page faults than the read itself. Only the GTK thread reads bodies; a buffer
// grown past KEPT_BODY_BYTES is let go after its call, and the memory it held given back.
constexpr std::size_t KEPT_BODY_BYTES = 64 << 20;
constexpr std::string_view BODY_UNREADABLE_TEXT = "Invalid command message: its body could not be read: ";
constexpr std::string_view BODY_NOT_BYTES_TEXT =
    "Invalid command message: its body could not be read: only text and byte bodies are taken.";

// WebKit reads a body that refers to a Blob or a File (a FormData with a file among them) by
// following a null pointer in this process; nothing in the request tells such a body from a
// text beforehand (their headers are alike). The read therefore runs under a fault handler of
// this thread that turns that fault into a refusal; a fault anywhere else, or on another
// thread, is left to the handler that was there before.
thread_local sigjmp_buf* body_fault_exit = nullptr;
struct sigaction fault_before {};

void on_body_fault(int signal_number, siginfo_t*, void*) {
    if (body_fault_exit) siglongjmp(*body_fault_exit, 1);
    sigaction(signal_number, &fault_before, nullptr);  // the faulting access repeats under it
}

struct BodyRead {
    bool faulted = false;
    GError* error = nullptr;
};

BodyRead read_body_bytes(WebKitURISchemeRequest* request, std::string& body) {
    BodyRead result;
    struct sigaction handler {};
    handler.sa_sigaction = on_body_fault;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGSEGV, &handler, &fault_before);
    sigjmp_buf exit;
    GInputStream* volatile stream = nullptr;
    if (sigsetjmp(exit, 1) == 0) {
        body_fault_exit = &exit;
        stream = webkit_uri_scheme_request_get_http_body(request);
        constexpr std::size_t piece = 1 << 20;
        for (GInputStream* open = stream; open;) {
            const auto size = body.size();
            body.resize(size + piece);
            const gssize read = g_input_stream_read(open, body.data() + size, piece, nullptr, &result.error);
            body.resize(size + static_cast<std::size_t>(std::max<gssize>(read, 0)));
            if (read <= 0) break;
        }
    } else {
        result.faulted = true;
    }
    body_fault_exit = nullptr;
    sigaction(SIGSEGV, &fault_before, nullptr);
    if (stream) g_object_unref(stream);
    return result;
}

std::string request_body;

// A body at least this large is let go, and the memory of its call given back, once done.
constexpr std::size_t LARGE_BODY_BYTES = 16 << 20;

Result<std::string*> read_body(WebKitURISchemeRequest* request) {
    std::string& body = request_body;
    body.clear();
    const BodyRead read = read_body_bytes(request, body);
    if (read.faulted) {
        if (read.error) g_error_free(read.error);
        return fail(std::string(BODY_NOT_BYTES_TEXT));
    }
    // A body read in part is no call: nothing of it is used.
    if (read.error) {
        std::string text = std::string(BODY_UNREADABLE_TEXT) + read.error->message;
        g_error_free(read.error);
        return fail(std::move(text));
    }
    return &body;
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* impl = static_cast<WebApp::Impl*>(data);
    std::shared_ptr<command::Responder> responder;
    auto text = platform::run_guarded("page request", [&] {
        auto reply = std::make_shared<SchemeReplyResponder>(request);
        responder = reply;
        impl->on_ipc_request(request, responder);
        if (request_body.size() >= LARGE_BODY_BYTES) reply->trim_memory_when_done();
        if (request_body.capacity() > KEPT_BODY_BYTES) std::string().swap(request_body);
    });
    // The request is finished once: by its responder when there is one (a no-op if it has
    // answered), else here.
    if (text && responder) responder->reject(*text);
    else if (text) finish_request(request, 400, *text);
}

}  // namespace

void WebApp::Impl::install_ipc_endpoint() {
    const std::string scheme(ipc_scheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void WebApp::Impl::on_ipc_request(WebKitURISchemeRequest* request, const std::shared_ptr<command::Responder>& responder) {
    if (!shows_app_page(webkit_uri_scheme_request_get_web_view(request))) {
        responder->reject(std::string(NOT_OUR_PAGE_TEXT));
        return;
    }
    // POST corvane-ipc://localhost/{argument key}
    const std::string endpoint = std::string(ipc_scheme) + "://localhost/";
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!method || std::string_view(method) != "POST" || !uri || !std::string_view(uri).starts_with(endpoint)) {
        responder->reject(std::string(INVALID_CALL_TEXT));
        return;
    }
    auto body = read_body(request);
    if (!body) {
        responder->reject(body.error());
        return;
    }
    std::string_view call_text = **body;
    if (!take_page_key(call_text)) {
        responder->reject(std::string(NOT_OUR_PAGE_TEXT));
        return;
    }
    auto message = read_call_with_text(call_text, std::string_view(uri).substr(endpoint.size()));
    if (!message) {
        responder->reject(message.error());
        return;
    }
    dispatch_call(std::move(*message), responder);
}

}  // namespace corvane::shell
