/*
 * Trims a WebKit context menu in place: one walk over its items picks out what has to go, and the
 * removals follow.
 */
#include "shell/context_menu.hpp"

#include <vector>

namespace corvane::shell {

namespace {

bool reader_action(WebKitContextMenuAction action) {
    return action == WEBKIT_CONTEXT_MENU_ACTION_COPY || action == WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD ||
           action == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL;
}

}  // namespace

bool keep_reader_items(WebKitContextMenu* menu) {
    std::vector<WebKitContextMenuItem*> unwanted;
    // A separator counts only between two kept items.
    WebKitContextMenuItem* pending_separator = nullptr;
    bool kept_any = false;
    for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
        if (webkit_context_menu_item_is_separator(item)) {
            // A separator is dropped at the top or right after another one. Separator, Copy,
            // separator, separator, Select All becomes Copy, separator, Select All.
            if (!kept_any || pending_separator) unwanted.push_back(item);
            else pending_separator = item;
            continue;
        }
        // A submenu's items are never looked at: none of them is a reader's item.
        if (webkit_context_menu_item_get_submenu(item) ||
            !reader_action(webkit_context_menu_item_get_stock_action(item))) {
            unwanted.push_back(item);
            continue;
        }
        kept_any = true;
        pending_separator = nullptr;
    }
    // No kept item came after this separator, so it would end the menu.
    if (pending_separator) unwanted.push_back(pending_separator);
    // Removal waits for the end of the walk, because it changes the list whose next pointers the
    // loop follows.
    for (auto* item : unwanted) webkit_context_menu_remove(menu, item);
    return kept_any;
}

}  // namespace corvane::shell
