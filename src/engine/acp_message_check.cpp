/*
 * Screens a message with the cheap size and line-feed tests before the strict JSON check reads it.
 */
#include "engine/acp_message_check.hpp"

#include "common/strict_json.hpp"

namespace corvane::engine {

Result<void> check_acp_message(std::string_view message, std::size_t readable) {
    // A message of exactly 16777216 bytes still passes.
    if (message.size() > MAX_ACP_MESSAGE_BYTES || message.find('\n') != std::string_view::npos) {
        return fail(std::string(INVALID_ACP_MESSAGE_TEXT));
    }
    if (!platform::check_json_strictly(message, readable)) return fail(std::string(INVALID_ACP_JSON_TEXT));
    return {};
}

}  // namespace corvane::engine
