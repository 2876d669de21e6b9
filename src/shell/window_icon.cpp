#include "shell/window_icon.hpp"

#include <gtk/gtk.h>

#include <string>

namespace corvane::shell {

Result<void> set_window_icon(GtkWindow* window, std::string_view png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    const bool loaded =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error) &&
        gdk_pixbuf_loader_close(loader, &error);
    if (!loaded) {
        std::string text = error ? error->message : "cannot read the icon";
        if (error) g_error_free(error);
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
        return fail(std::move(text));
    }
    GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
    if (image) {
        gtk_window_set_icon(window, image);
        gtk_window_set_default_icon(image);
    }
    g_object_unref(loader);
    if (!image) return fail("cannot read the icon");
    return {};
}

}  // namespace corvane::shell
