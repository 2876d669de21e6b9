// Reading a command's arguments: the same rules for every command, and the one text an
// argument failure answers with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "command/command.hpp"

namespace corvane::command {

// "invalid args `{key}` for command `{command}`: {reader text}"
Failure invalid_args(std::string_view key, std::string_view command, std::string_view reader_text);

// The reader's text for a value of the wrong JSON type, e.g. "invalid type: integer `5`, expected a string".
std::string type_mismatch(const Json& value, std::string_view expected);

// The argument at `key`, or the missing-key failure when it is absent (or the payload is no object).
Result<const Json*> required_arg(const Invocation& call, std::string_view key);
// The argument at `key`, or null when it is absent or JSON null.
const Json* optional_arg(const Invocation& call, std::string_view key);

Result<std::string> read_text(const Invocation& call, std::string_view key);
// As read_text, moving the text out of the call's arguments instead of copying it.
Result<std::string> take_text(Invocation& call, std::string_view key);
Result<std::optional<std::string>> read_optional_text(const Invocation& call, std::string_view key);
Result<bool> read_bool(const Invocation& call, std::string_view key);
Result<std::shared_ptr<Channel>> read_channel(const Invocation& call, std::string_view key);

}  // namespace corvane::command
