// A build without the fast parser: every call is read by nlohmann's parser, after the same
// nesting and size tests.
#include "bridge/call_message_parts.hpp"
#include "common/utf8.hpp"

namespace corvane::bridge {

std::optional<Result<CallMessage>> read_call_fast(std::string_view) { return std::nullopt; }

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = platform::utf8_sequence_length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

}  // namespace corvane::bridge
