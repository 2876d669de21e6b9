// The page's file and folder chooser.
#include <algorithm>
#include <iterator>
#include <optional>

#include "command/command_args.hpp"
#include "common/callback_guard.hpp"
#include "shell/glib_owner.hpp"
#include "shell/web_app_impl.hpp"

namespace corvane::shell {

namespace {

constexpr std::string_view open_command = "plugin:dialog|open";

// Holds options that have passed the checks; an empty title or default_path means the page gave
// none, and open_file_dialog then picks a title and sets no starting place.
struct DialogOptions {
    bool directory = false;
    std::optional<std::string> title;
    std::optional<std::string> default_path;
};

constexpr std::string_view option_keys[] = {"directory", "title", "multiple", "defaultPath"};

// Every option is optional (null counts as absent); a present one must have its type, and
// no other key is taken. Arguments that are no object hold no options either.
Result<DialogOptions> read_dialog_options(const command::Json& args) {
    if (!args.is_object()) return command::invalid_args("options", open_command, command::type_mismatch(args, "a map"));
    const command::Json* options = nullptr;
    if (auto it = args.find("options"); it != args.end() && !it->is_null()) options = &*it;
    DialogOptions read;
    if (!options) return read;
    if (!options->is_object())
        return command::invalid_args("options", open_command, command::type_mismatch(*options, "a map"));
    // Unknown keys are refused before any type is checked, so {"title": 5, "x": 1} is answered
    // with the complaint about x.
    for (const auto& [key, value] : options->items()) {
        if (std::ranges::find(option_keys, key) != std::end(option_keys)) continue;
        return command::invalid_args(
            "options", open_command,
            "unknown field `" + key + "`, expected one of `directory`, `title`, `multiple`, `defaultPath`");
    }
    // Gives a pointer into the caller's JSON, or null when the key is absent or its value is null,
    // so the checks and reads below treat both alike.
    auto option = [&](std::string_view key) -> const command::Json* {
        auto it = options->find(key);
        return it == options->end() || it->is_null() ? nullptr : &*it;
    };
    auto mismatch = [&](std::string_view key, const command::Json& value, std::string_view expected) {
        std::string text(key);
        text.append(": ").append(command::type_mismatch(value, expected));
        return command::invalid_args("options", open_command, text);
    };
    // All types are checked before the first value is read, so the get calls below cannot meet a
    // value of the wrong type.
    for (std::string_view key : {"directory", "multiple"}) {
        if (const auto* value = option(key); value && !value->is_boolean()) return mismatch(key, *value, "a boolean");
    }
    for (std::string_view key : {"title", "defaultPath"}) {
        if (const auto* value = option(key); value && !value->is_string()) return mismatch(key, *value, "a string");
    }
    if (const auto* value = option("directory")) read.directory = value->get<bool>();
    if (const auto* value = option("title")) read.title = value->get<std::string>();
    if (const auto* value = option("defaultPath")) read.default_path = value->get<std::string>();
    return read;
}

constexpr std::string_view CHOOSER_OPEN_TEXT = "A file chooser is already open.";

// What the response handler needs once open_file_dialog has returned. `impl` is a reference, so it
// must still be alive when the user answers the dialog.
struct DialogRequest {
    WebApp::Impl& impl;
    std::shared_ptr<command::Responder> responder;
};

// Takes over the request and the dialog reference that open_file_dialog left to it, and frees both
// on every path out. It must therefore run no more than once per dialog.
void on_response(GtkNativeDialog* native, gint response, gpointer data) {
    std::unique_ptr<DialogRequest> request(static_cast<DialogRequest*>(data));
    GObjectRef<GtkNativeDialog> dialog(native);
    // Cleared before the answer goes out, so a failure while answering cannot leave the chooser
    // marked as open.
    request->impl.chooser_open = false;
    // GTK calls this handler from C code, which no exception may unwind through; a failure handed
    // back by the guard becomes a rejection.
    auto failed = platform::run_guarded("file chooser answer", [&] {
        // The path is also null when an accepted choice has no local file name, and that too is
        // answered as a cancel.
        GText path(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native)) : nullptr);
        // Anything but an accepted choice is a cancel.
        if (path) {
            request->responder->resolve(std::string(path.get()));
        } else {
            request->responder->resolve(nullptr);
        }
    });
    if (failed) request->responder->reject(*failed);
}

}  // namespace

void open_file_dialog(WebApp::Impl& impl, const command::Json& args, std::shared_ptr<command::Responder> responder) {
    // Options are checked before the open flag, so wrong ones are reported even while another
    // chooser is up.
    auto options = read_dialog_options(args);
    if (!options) {
        responder->reject(options.error());
        return;
    }
    if (impl.chooser_open) {
        responder->reject(std::string(CHOOSER_OPEN_TEXT));
        return;
    }
    const std::string title = options->title.value_or(options->directory ? "Choose a folder" : "Choose a file");
    // The caller owns the reference this returns, even with a parent window set; on_response
    // releases it.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), impl.window ? GTK_WINDOW(impl.window) : nullptr,
        options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (const auto& path = options->default_path) {
        // An existing folder is opened itself, while any other path is taken as a file to select:
        // /tmp shows that folder, /tmp/a.txt shows /tmp with a.txt chosen if it exists.
        if (g_file_test(path->c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), path->c_str());
        } else {
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), path->c_str());
        }
    }
    // Owned by the signal handler from here on. The responder has been moved into it and must not
    // be used below.
    auto* request = new DialogRequest{impl, std::move(responder)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
    impl.chooser_open = true;
    // Returns at once; the page gets its answer later, from on_response.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace corvane::shell
