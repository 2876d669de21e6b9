/*
 * Decodes an image held in memory and hands it to GTK as an icon, reporting failure as text.
 */
#include "shell/window_icon.hpp"

#include <gtk/gtk.h>

#include <string>

#include "shell/glib_owner.hpp"

namespace corvane::shell {

Result<void> set_window_icon(GtkWindow* window, std::string_view png) {
    auto owned_loader = own_object(gdk_pixbuf_loader_new());
    GdkPixbufLoader* loader = owned_loader.get();
    GError* error = nullptr;
    // Closing marks the end of the data, so a truncated image may fail only there.
    const bool loaded =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error) &&
        gdk_pixbuf_loader_close(loader, &error);
    if (!loaded) {
        GErrorOwner owned_error(error);
        std::string text = error ? error->message : "cannot read the icon";
        gdk_pixbuf_loader_close(loader, nullptr);
        return fail(std::move(text));
    }
    // The loader owns the image; GTK takes its own references, so the loader may go on return.
    GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!image) return fail("cannot read the icon");
    gtk_window_set_icon(window, image);
    gtk_window_set_default_icon(image);
    return {};
}

}  // namespace corvane::shell
