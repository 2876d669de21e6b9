/*
 * Gathers the pieces of one copy in the application's ClipboardGather state and sets the clipboard
 * when the last one arrives. The arguments are all checked before that state is touched, so a
 * malformed call leaves an unfinished copy as it was. A piece out of order or over the size limit
 * drops the copy, which must then start again from piece 0.
 */
#include "main/clipboard_write.hpp"

#include "command/command_args.hpp"

namespace corvane::desktop {

using command::Json;

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// A missing argument counts as 0. Both -1 and 1.5 are refused, the first for its sign, the second
// because it is no integer.
Result<std::uint64_t> read_count(const command::Invocation& call, std::string_view key) {
    const Json* value = command::optional_arg(call, key);
    if (!value) return std::uint64_t{0};
    // A number the page sends is unsigned when it is not negative; one built here may be signed.
    const bool counts = value->is_number_unsigned() || (value->is_number_integer() && value->get<std::int64_t>() >= 0);
    if (!counts) {
        return command::invalid_args(key, call.command, command::type_mismatch(*value, "a non-negative integer"));
    }
    return value->get<std::uint64_t>();
}

Result<bool> read_last(const command::Invocation& call) {
    const Json* value = command::optional_arg(call, "last");
    if (!value) return true;
    if (!value->is_boolean())
        return command::invalid_args("last", call.command, command::type_mismatch(*value, "a boolean"));
    return value->get<bool>();
}

}  // namespace

// Text without a NUL is left as it is, with no copy made. The three bytes a, NUL, b become the
// five bytes a, EF, BF, BD, b, and the answer is 1.
std::size_t replace_nul_characters(std::string& text) {
    auto at = text.find('\0');
    if (at == std::string::npos) return 0;
    // One pass, however many there are: the text is the engine's, and may be mostly NULs.
    std::string copied(text, 0, at);
    std::size_t replaced = 0;
    for (; at < text.size(); ++at) {
        if (text[at] != '\0') {
            copied += text[at];
            continue;
        }
        copied += REPLACEMENT;
        ++replaced;
    }
    text = std::move(copied);
    return replaced;
}

Result<command::Json> clipboard_write_command(command::Host& host, const command::Invocation& call) {
    auto text = command::required_arg(call, "text");
    if (!text) return text.failure();
    if (!(*text)->is_string())
        return command::invalid_args("text", call.command, command::type_mismatch(**text, "a string"));
    auto copy = read_count(call, "copy");
    if (!copy) return copy.failure();
    auto piece = read_count(call, "piece");
    if (!piece) return piece.failure();
    auto last = read_last(call);
    if (!last) return last.failure();

    auto& pending = host.app.states().get<ClipboardGather>().pending;
    if (*piece == 0) {
        pending.emplace(ClipboardCopy{*copy, 0, {}});
    } else if (!pending || pending->copy != *copy || pending->next_piece != *piece) {
        // After pieces 0 and 1 of copy 7, next_piece is 2, so piece 3 of copy 7 or piece 2 of copy
        // 8 ends up here.
        pending.reset();
        return fail("Piece " + std::to_string(*piece) + " of copy " + std::to_string(*copy) +
                    " does not follow the pieces sent before it.");
    }
    const auto& piece_text = (*text)->get_ref<const std::string&>();
    // The gathered text never exceeds the limit, so the subtraction cannot wrap. With 10 bytes of
    // room left, a piece of 11 is refused.
    if (piece_text.size() > MAX_CLIPBOARD_BYTES - pending->text.size()) {
        pending.reset();
        return fail(std::string(CLIPBOARD_TOO_LARGE_TEXT));
    }
    pending->text += piece_text;
    ++pending->next_piece;
    if (!*last) return Json(nullptr);

    std::string whole = std::move(pending->text);
    // Cleared before the clipboard is set, so no gathered state outlives a failure there.
    pending.reset();
    const std::size_t replaced = replace_nul_characters(whole);
    if (auto set = host.app.set_clipboard_text(std::move(whole)); !set) return set.failure();
    return Json{{"replaced", replaced}};
}

}  // namespace corvane::desktop
