/*
 * Checks a posted text's size and page key, strips the key, and lets the next character choose
 * which reader gets the rest.
 */
#include "bridge/page_message.hpp"

#include <algorithm>

namespace corvane::bridge {

Result<CallMessage> read_page_message(std::string_view text, std::string_view page_key) {
    if (text.size() > MAX_CALL_BYTES) return fail(std::string(CALL_TOO_LARGE_TEXT));
    if (page_key.empty() || !text.starts_with(page_key)) return fail(std::string(NOT_OUR_PAGE_TEXT));
    text.remove_prefix(page_key.size());
    if (text.starts_with('\n')) return read_call_with_text(text.substr(1));
    // Without a NUL, find gives npos, and min then keeps the whole text.
    return read_call_message(text.substr(0, std::min(text.find('\0'), text.size())));
}

}  // namespace corvane::bridge
