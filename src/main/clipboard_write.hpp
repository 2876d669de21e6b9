// Copying text to the system clipboard from the host, so that a copy needs neither a click
// that still counts as the user's nor the page's thread for long: the page sends a large text
// in pieces, and the last one puts the whole text on the clipboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command/command.hpp"
#include "command/host.hpp"

namespace corvane::desktop {

// The copy being gathered, one at a time: a copy's first piece drops an unfinished one.
// Event-loop thread only.
struct ClipboardCopy {
    std::uint64_t copy = 0;
    std::uint64_t next_piece = 0;
    std::string text;
};
struct ClipboardGather {
    std::optional<ClipboardCopy> pending;
};

// A copy is refused past this size: the page never holds this much of anything.
inline constexpr std::size_t MAX_CLIPBOARD_BYTES = std::size_t{512} * 1024 * 1024;
inline constexpr std::string_view CLIPBOARD_TOO_LARGE_TEXT = "The text to copy is larger than 512 MiB.";

// NUL characters become U+FFFD, as a NUL would end the copy for whoever pastes; answers how
// many did.
std::size_t replace_nul_characters(std::string& text);

// {"text", "copy"?, "piece"?, "last"?}: `copy` (the page's number for one copy, default 0),
// `piece` (0 starts the copy, then 1, 2, …; default 0) and `last` (default true). Answers
// null for a piece but the last, and {"replaced": n} once the whole text is on the clipboard.
Result<command::Json> clipboard_write_command(command::Host& host, const command::Invocation& call);

}  // namespace corvane::desktop
