// Reading one message the page posts: the page key in front, then a call's JSON text, or a
// line feed and a call with its large text beside its JSON text (docs/bridge.md).
#pragma once

#include <string_view>

#include "bridge/call_message.hpp"

namespace corvane::bridge {

inline constexpr std::string_view NOT_OUR_PAGE_TEXT = "Commands are only answered for the Corvane page.";

// NOT_OUR_PAGE_TEXT unless `text` begins with `page_key` (never with an empty key);
// CALL_TOO_LARGE_TEXT for more than MAX_CALL_BYTES; else what read_call_with_text or
// read_call_message makes of the rest. A call's JSON text ends at a NUL character, as a C
// string of it would; the text beside one is taken whole.
Result<CallMessage> read_page_message(std::string_view text, std::string_view page_key);

}  // namespace corvane::bridge
