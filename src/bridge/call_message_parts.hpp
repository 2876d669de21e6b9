// Internal to the call reader: what its fast path (one per build, src/bridge/fast_reader)
// shares with the rest.
#pragma once

#include <optional>
#include <string_view>

#include "bridge/call_message.hpp"

namespace corvane::bridge {

using command::Json;

// A string value; one of PADDED_STRING_BYTES or more gets its padding.
Json string_value(std::string_view text);

// The message read by the fast parser, or nothing when the build has none or it does not
// take the text (what it refuses but nlohmann's parser takes): the slow reader then decides.
std::optional<Result<CallMessage>> read_call_fast(std::string_view text);

bool is_utf8(std::string_view text);

}  // namespace corvane::bridge
