// The page's file and folder chooser.
#include "shell/web_app_impl.hpp"

namespace corvane::shell {

namespace {

struct DialogRequest {
    GtkFileChooserNative* dialog;
    std::shared_ptr<command::Responder> responder;
};

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
    std::unique_ptr<DialogRequest> request(static_cast<DialogRequest*>(data));
    if (response == GTK_RESPONSE_ACCEPT) {
        gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native));
        if (path) {
            request->responder->resolve(std::string(path));
            g_free(path);
        } else {
            request->responder->resolve(nullptr);
        }
    } else {
        // Anything but an accepted choice is a cancel.
        request->responder->resolve(nullptr);
    }
    g_object_unref(native);
}

}  // namespace

void open_file_dialog(WebApp::Impl& impl, const command::Json& args, std::shared_ptr<command::Responder> responder) {
    const command::Json options = args.is_object() && args.contains("options") && args["options"].is_object()
                             ? args["options"]
                             : command::Json::object();
    const bool directory = options.value("directory", false);
    const std::string title = options.contains("title") && options["title"].is_string()
                                  ? options["title"].get<std::string>()
                                  : std::string(directory ? "Choose a folder" : "Choose a file");
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), impl.window ? GTK_WINDOW(impl.window) : nullptr,
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (options.contains("defaultPath") && options["defaultPath"].is_string()) {
        const auto path = options["defaultPath"].get<std::string>();
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), path.c_str());
        } else {
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), path.c_str());
        }
    }
    auto* request = new DialogRequest{dialog, std::move(responder)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace corvane::shell
