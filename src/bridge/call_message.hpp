// Reading the page's command message, `{"cmd": name, "args": {...}}`: parsed once, its
// values built once and moved from then on, and refused before anything recursive
// touches it when it nests too deep.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "command/command.hpp"
#include "common/result.hpp"

namespace corvane::bridge {

// Messages nesting this many levels of arrays and objects are refused (the message's own
// object counts); one level less is accepted. Far beyond any real call.
inline constexpr std::size_t MAX_CALL_NESTING = 256;

// Messages holding more object members and array elements than this, in all and at every
// level (the message's own members counting), are refused before any value is built: far
// more than any command takes, and few enough that building them costs next to nothing.
inline constexpr std::size_t MAX_CALL_VALUES = 1024;

// Messages larger than this (as UTF-8, the page key included) are refused before they are read:
// room for the largest engine message (16 MiB) and the call around it.
inline constexpr std::size_t MAX_CALL_BYTES = 17 << 20;

inline constexpr std::string_view INVALID_CALL_TEXT = "Invalid command message.";
inline constexpr std::string_view CALL_TOO_DEEP_TEXT =
    "Invalid command message: its arguments nest 256 or more levels deep.";
inline constexpr std::string_view CALL_TOO_WIDE_TEXT =
    "Invalid command message: it holds more than 1024 keys and elements.";
inline constexpr std::string_view CALL_TOO_LARGE_TEXT = "Invalid command message: it is larger than 17 MiB.";
inline constexpr std::string_view TEXT_NOT_UTF8_TEXT = "Invalid command message: its text argument is not UTF-8.";

struct CallMessage {
    std::string command;
    command::Json args;  // an object when the message had no args
};

// Strings of at least this many bytes are built with platform::JSON_READ_PADDING bytes to
// spare, so that a strict check can read them in place.
inline constexpr std::size_t PADDED_STRING_BYTES = 4096;

// "Invalid command message." for anything but a JSON object with a text `cmd`;
// CALL_TOO_LARGE_TEXT for a text of more than MAX_CALL_BYTES; CALL_TOO_DEEP_TEXT for a message
// nesting MAX_CALL_NESTING levels; CALL_TOO_WIDE_TEXT for one holding more than
// MAX_CALL_VALUES members and elements. Linear in the message's size.
Result<CallMessage> read_call_message(std::string_view text);

// A call with one large text argument beside its JSON text, so that the text is neither
// escaped nor parsed: the argument's key, one line feed, the call's JSON text (which never holds a
// raw line feed), one line feed, and the UTF-8 text of the argument, which the JSON text
// leaves out. "Invalid command message." unless the key is a word (letters, digits, _) and the
// call's arguments are an object without it; TEXT_NOT_UTF8_TEXT when the text is not UTF-8;
// the texts of read_call_message, CALL_TOO_LARGE_TEXT for the whole message.
Result<CallMessage> read_call_with_text(std::string_view message);

}  // namespace corvane::bridge
