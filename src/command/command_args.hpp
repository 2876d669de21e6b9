// Reading a command's arguments: the same rules for every command, and the one text an
// argument failure answers with.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "command/command.hpp"
#include "common/result.hpp"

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

// The arguments a command takes, named with their kinds, for read_args.
struct TextArg {
    using Value = std::string;
    std::string_view key;
    Result<Value> read(Invocation& call) const { return read_text(call, key); }
};
// A text moved out of the call: a large message is not copied.
struct TakenTextArg {
    using Value = std::string;
    std::string_view key;
    Result<Value> read(Invocation& call) const { return take_text(call, key); }
};
struct OptionalTextArg {
    using Value = std::optional<std::string>;
    std::string_view key;
    Result<Value> read(Invocation& call) const { return read_optional_text(call, key); }
};
struct BoolArg {
    using Value = bool;
    std::string_view key;
    Result<Value> read(Invocation& call) const { return read_bool(call, key); }
};
struct ChannelArg {
    using Value = std::shared_ptr<Channel>;
    std::string_view key;
    Result<Value> read(Invocation& call) const { return read_channel(call, key); }
};

// Reads the arguments in the order given; the first that fails answers with its reader's
// text, and the rest are not read.
//   auto args = read_args(call, TextArg{"cwd"}, BoolArg{"force"});
//   if (!args) co_return args.failure();
//   auto& [cwd, force] = *args;
template <class... Args>
Result<std::tuple<typename Args::Value...>> read_args(Invocation& call, const Args&... args) {
    std::optional<Failure> failure;
    const auto read_one = [&]<class Arg>(const Arg& arg) -> typename Arg::Value {
        if (failure) return {};
        auto value = arg.read(call);
        if (!value) {
            failure = value.failure();
            return {};
        }
        return std::move(*value);
    };
    // Braced: the arguments are read left to right.
    std::tuple<typename Args::Value...> values{read_one(args)...};
    if (failure) return std::move(*failure);
    return values;
}

}  // namespace corvane::command
