// The page's context menu as WebKit builds it, filtered: only copy, copy link and select all
// are left, with separators only between them.
#include <gtest/gtest.h>

#include <vector>

#include "shell/context_menu.hpp"

namespace {

// One item of a menu to build. The action is read first, so a separator stays one whatever
// `submenu` says; with `submenu` set, a submenu is built and the action is otherwise unused.
struct Entry {
    WebKitContextMenuAction action;  // WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION for a separator
    bool submenu = false;
};

constexpr auto SEPARATOR = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// Builds a real WebKit menu from a table row, in the row's order. The caller owns the result and
// must unref it.
WebKitContextMenu* build(const std::vector<Entry>& entries) {
    WebKitContextMenu* menu = webkit_context_menu_new();
    for (const auto& entry : entries) {
        if (entry.action == SEPARATOR) {
            webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
        } else if (entry.submenu) {
            WebKitContextMenu* inner = webkit_context_menu_new();
            // The submenu holds a copy item, which would be kept at the top level. The expected
            // lists therefore show that a submenu goes as a whole, with nothing lifted out of it.
            webkit_context_menu_append(inner,
                                       webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_COPY));
            webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu("More", inner));
        } else {
            webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(entry.action));
        }
    }
    return menu;
}

// Reads back the top level only, in order. The list belongs to the menu and must not be freed
// here; an empty menu gives a null list and so an empty vector.
std::vector<WebKitContextMenuAction> actions(WebKitContextMenu* menu) {
    std::vector<WebKitContextMenuAction> found;
    for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
        found.push_back(webkit_context_menu_item_is_separator(item) ? SEPARATOR
                                                                    : webkit_context_menu_item_get_stock_action(item));
    }
    return found;
}

TEST(ContextMenu, KeepsOnlyWhatAReaderNeeds) {
    using A = WebKitContextMenuAction;
    // In the editable field, cut, paste, delete and the submenu go, the two separators in a row
    // become one, and the last one goes because nothing follows it: copy, separator, select all.
    // The page itself covers a separator left at the front, and the image a menu left with
    // nothing.
    const struct {
        const char* what;
        std::vector<Entry> menu;
        std::vector<A> left;
    } cases[] = {
        {"a link in a reply",
         {{WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK},
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW},
          {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK},
          {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
          {SEPARATOR},
          {WEBKIT_CONTEXT_MENU_ACTION_COPY},
          {SEPARATOR},
          {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}},
         {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_COPY}},
        {"the page itself",
         {{WEBKIT_CONTEXT_MENU_ACTION_GO_BACK},
          {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD},
          {WEBKIT_CONTEXT_MENU_ACTION_STOP},
          {WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
          {SEPARATOR},
          {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
         {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
        {"an image and media",
         {{WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW},
          {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK},
          {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD},
          {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK},
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW}},
         {}},
        {"an editable field",
         {{WEBKIT_CONTEXT_MENU_ACTION_CUT},
          {WEBKIT_CONTEXT_MENU_ACTION_COPY},
          {WEBKIT_CONTEXT_MENU_ACTION_PASTE},
          {WEBKIT_CONTEXT_MENU_ACTION_DELETE},
          {SEPARATOR},
          {SEPARATOR},
          {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL},
          {WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, true},
          {SEPARATOR}},
         {WEBKIT_CONTEXT_MENU_ACTION_COPY, SEPARATOR, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WebKitContextMenu* menu = build(c.menu);
        // The filter changes the menu in place and answers whether anything is left, so it has to
        // run before `actions` reads the menu.
        EXPECT_EQ(corvane::shell::keep_reader_items(menu), !c.left.empty());
        EXPECT_EQ(actions(menu), c.left);
        g_object_unref(menu);
    }
}

}  // namespace
