#!/usr/bin/python3
"""A stand-in for a desktop's tray: owns org.kde.StatusNotifierWatcher on the session bus,
reports a registered host, records the items that register, and lets tests read an item's
properties and menu and click its menu items through the extra interface
ai.corvane.test.FakeTray on the same object:

  Items() -> as                 "<bus name><object path>" of each registered item
  ItemProperty(s name) -> v     a property of the first item (IconName, Title, …)
  MenuLabels() -> as            the labels of the first item's top-level menu entries
  Click(s label) -> b           sends "clicked" to the entry with that label
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="ai.corvane.test.FakeTray">
    <method name="Items"><arg type="as" direction="out"/></method>
    <method name="ItemProperty"><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="MenuLabels"><arg type="as" direction="out"/></method>
    <method name="Click"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  </interface>
</node>
"""

items = []  # (bus name, object path)


def call(connection, name, path, interface, method, args, reply_type):
    return connection.call_sync(name, path, interface, method, args, GLib.VariantType(reply_type),
                                Gio.DBusCallFlags.NONE, 5000, None)


def item_property(connection, prop):
    name, path = items[0]
    reply = call(connection, name, path, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", (ITEM, prop)), "(v)")
    return reply.get_child_value(0).get_variant()


def menu_entries(connection):
    """(id, label) of each top-level entry of the first item's menu."""
    name, _ = items[0]
    menu_path = item_property(connection, "Menu").unpack()
    layout = call(connection, name, menu_path, MENU, "GetLayout",
                  GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
    _, (_, _, children) = layout
    entries = []
    for child in children:
        entry_id, props, _ = child
        if props.get("type") == "separator":
            continue
        entries.append((entry_id, props.get("label", ""), menu_path))
    return entries


def on_method(connection, sender, path, interface, method, params, invocation):
    # Every call and property read is printed: a failing tray test shows what the client asked.
    print("call %s %s" % (sender, method), flush=True)
    try:
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            item = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(item)
            print("registered %s%s" % item, flush=True)
            connection.emit_signal(None, PATH, WATCHER, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", ("%s%s" % item,)))
            invocation.return_value(None)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        elif method == "Items":
            invocation.return_value(GLib.Variant("(as)", (["%s%s" % i for i in items],)))
        elif method == "ItemProperty":
            (prop,) = params.unpack()
            invocation.return_value(GLib.Variant("(v)", (item_property(connection, prop),)))
        elif method == "MenuLabels":
            invocation.return_value(GLib.Variant("(as)", ([label for _, label, _ in menu_entries(connection)],)))
        elif method == "Click":
            (wanted,) = params.unpack()
            for entry_id, label, menu_path in menu_entries(connection):
                if label == wanted:
                    try:
                        call(connection, items[0][0], menu_path, MENU, "Event",
                             GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)), "()")
                    except GLib.Error as error:
                        # An entry that quits the client may end it before it answers: the
                        # click was delivered all the same, as a real tray host takes it.
                        if not error.matches(Gio.DBusError.quark(), Gio.DBusError.NO_REPLY):
                            raise
                    invocation.return_value(GLib.Variant("(b)", (True,)))
                    return
            invocation.return_value(GLib.Variant("(b)", (False,)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
    except Exception as error:  # answer the test with the reason instead of hanging it
        invocation.return_dbus_error("ai.corvane.test.Failed", str(error))


def on_get_property(connection, sender, path, interface, prop):
    print("get %s %s" % (sender, prop), flush=True)
    if prop == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", ["%s%s" % i for i in items])
    if prop == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if prop == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


def main():
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for interface in node.interfaces:
        connection.register_object(PATH, interface, on_method, on_get_property, None)

    def lost(*_):
        print("lost the watcher name", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, WATCHER, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("watching", flush=True), lost)
    loop.run()


if __name__ == "__main__":
    main()
