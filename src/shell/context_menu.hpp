// The page's context menu: what a reader of the chat needs, nothing that reloads, navigates,
// downloads or inspects the page.
#pragma once

#include <webkit2/webkit2.h>

namespace corvane::shell {

// Removes every item of `menu` but copy, copy link and select all, and the separators left
// without items on both sides. Answers whether anything is left to show.
bool keep_reader_items(WebKitContextMenu* menu);

}  // namespace corvane::shell
