#include "shell/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cerrno>
#include <cstring>

#include "common/callback_guard.hpp"
#include "shell/glib_owner.hpp"

namespace corvane::shell {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
// A watcher answers at once; the limit only guards start-up against a wedged bus peer.
constexpr int bus_call_limit_ms = 3000;

std::string take_message(GError* error) {
    if (!error) return "unknown error";
    GErrorOwner owned(error);
    g_dbus_error_strip_remote_error(error);
    return error->message;
}

struct MenuItemTarget {
    TrayMenu::Impl* impl;
    std::string id;
};

}  // namespace

struct TrayMenu::Impl {
    GObjectRef<GtkWidget> menu;
    std::function<void(const std::string&)> on_item;
    std::vector<std::unique_ptr<MenuItemTarget>> targets;
};

TrayMenu::TrayMenu(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TrayMenu::~TrayMenu() = default;

Result<std::shared_ptr<TrayMenu>> TrayMenu::create(const std::vector<TrayMenuItem>& items,
                                                   std::function<void(const std::string& id)> on_item) {
    auto impl = std::make_unique<Impl>();
    impl->on_item = std::move(on_item);
    GtkWidget* menu = gtk_menu_new();
    if (!menu) return fail("cannot create the tray menu");
    impl->menu.reset(GTK_WIDGET(g_object_ref_sink(menu)));
    for (const auto& item : items) {
        GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
        if (!widget) return fail("cannot create the tray menu item " + item.id);
        auto& target =
            impl->targets.emplace_back(std::make_unique<MenuItemTarget>(MenuItemTarget{impl.get(), item.id}));
        g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                             auto* target = static_cast<MenuItemTarget*>(data);
                             if (!target->impl->on_item) return;
                             (void)platform::run_guarded("tray menu", [&] { target->impl->on_item(target->id); });
                         }),
                         target.get());
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    gtk_widget_show_all(menu);
    return std::make_shared<TrayMenu>(std::move(impl));
}

Result<void> tray_host_available() {
    GError* error = nullptr;
    // The process's shared connection, kept open for good: the indicator library asks for the
    // same one from a thread of its own as it starts, and one let go here could be closing just
    // then, which left the icon never registered with the watcher.
    static GDBusConnection* bus = nullptr;
    if (!bus) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return fail("cannot reach the session bus: " + take_message(error));

    GVariantOwner owned(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner",
                                                    g_variant_new("(s)", watcher_name), G_VARIANT_TYPE("(b)"),
                                                    G_DBUS_CALL_FLAGS_NONE, bus_call_limit_ms, nullptr, &error));
    if (!owned) return fail("cannot ask the session bus for a StatusNotifier watcher: " + take_message(error));
    gboolean has_owner = FALSE;
    g_variant_get(owned.get(), "(b)", &has_owner);
    if (!has_owner) return fail("no StatusNotifier watcher on the session bus");

    GVariantOwner reply(g_dbus_connection_call_sync(
        bus, watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, bus_call_limit_ms, nullptr, &error));
    if (!reply) return fail("cannot ask the StatusNotifier watcher for a host: " + take_message(error));
    GVariant* inner = nullptr;
    g_variant_get(reply.get(), "(v)", &inner);
    GVariantOwner value(inner);
    const bool registered =
        value && g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(inner);
    if (!registered) return fail("no StatusNotifier host is registered");
    return {};
}

namespace {

// Writes the image into a folder of its own, which then serves as the icon's theme folder;
// answers that folder.
Result<std::string> write_tray_image(const TrayIconOptions& options) {
    const std::string theme_folder =
        GText(g_build_filename(g_get_user_runtime_dir(), options.image_folder.c_str(), "tray", nullptr)).get();
    if (g_mkdir_with_parents(theme_folder.c_str(), 0700) != 0) {
        return fail("cannot create " + theme_folder + ": " + strerrordesc_np(errno));
    }
    // Written atomically: another instance may be showing the same file.
    const std::string file = theme_folder + "/" + options.id + ".png";
    GError* error = nullptr;
    if (!g_file_set_contents(file.c_str(), options.image_png->data(), static_cast<gssize>(options.image_png->size()),
                             &error)) {
        return fail(take_message(error));
    }
    return theme_folder;
}

}  // namespace

Result<BuiltTrayIcon> build_tray_icon(const TrayIconOptions& options, std::shared_ptr<TrayMenu> menu) {
    // Without a host the indicator would fall back to an XEmbed icon nobody shows.
    if (auto available = tray_host_available(); !available) return available.failure();

    BuiltTrayIcon built;
    std::string theme_folder;
    std::string icon_name = options.fallback_icon_name;
    if (options.image_png) {
        if (auto written = write_tray_image(options)) {
            theme_folder = std::move(*written);
            icon_name = options.id;
        } else {
            built.image_problem = written.error();
        }
    }

    AppIndicator* indicator =
        app_indicator_new(options.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator) return fail("cannot create the tray icon");
    if (!theme_folder.empty()) app_indicator_set_icon_theme_path(indicator, theme_folder.c_str());
    app_indicator_set_title(indicator, options.tooltip.c_str());
    app_indicator_set_menu(indicator, GTK_MENU(menu->impl_->menu.get()));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    // The icon and its menu live as long as the process: the indicator is never released,
    // and the menu (with its item targets) is kept here.
    static std::vector<std::shared_ptr<TrayMenu>> shown_menus;
    shown_menus.push_back(std::move(menu));
    return built;
}

}  // namespace corvane::shell
