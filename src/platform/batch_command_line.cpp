#include "platform/batch_command_line.hpp"

#include <algorithm>

namespace corvane::platform {

namespace {

bool is_ascii_letter_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What the interpreter reads as itself outside quotes.
bool is_plain(char c) {
    return is_ascii_letter_or_digit(c) || std::string_view("#$*+-./:?@\\_").find(c) != std::string_view::npos;
}

// A line break ends the command early; other control characters are no text a program is
// given reliably. A tab is white space inside quotes like a space.
bool is_refused_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` in quotes. Backslashes before the closing quote are doubled, or a program's
// argument parser would read the last one as escaping the quote.
void append_quoted(std::string& line, std::string_view text) {
    line += '"';
    std::size_t backslashes = 0;
    for (char c : text) {
        backslashes = c == '\\' ? backslashes + 1 : 0;
        line += c;
    }
    line.append(backslashes, '\\');
    line += '"';
}

// Not every interpreter runs a script by its extended-length path (\\?\C:\..., the form of
// canonical paths): the same file by its ordinary path.
std::string_view without_extended_prefix(std::string_view path, std::string& rebuilt) {
    if (path.starts_with(R"(\\?\UNC\)")) {
        rebuilt = R"(\\)" + std::string(path.substr(8));
        return rebuilt;
    }
    if (path.starts_with(R"(\\?\)")) return path.substr(4);
    return path;
}

std::string position_text(std::size_t index) { return "argument " + std::to_string(index + 1); }

}  // namespace

bool is_batch_file(std::string_view path) {
    const auto name_start = path.find_last_of("\\/");
    std::string_view name = name_start == std::string_view::npos ? path : path.substr(name_start + 1);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    if (name.size() < 4) return false;
    std::string extension(name.substr(name.size() - 4));
    std::ranges::transform(extension, extension.begin(), ascii_lower);
    return extension == ".bat" || extension == ".cmd";
}

Result<std::string> batch_command_line(std::string_view script, const std::vector<std::string>& args) {
    std::string rebuilt;
    script = without_extended_prefix(script, rebuilt);
    // No Windows file name holds a quote or a control character, and none ends in a
    // backslash; a % would start a variable's name.
    if (script.empty() || script.back() == '\\' || script.find_first_of("\"%") != std::string_view::npos ||
        std::ranges::any_of(script, is_refused_control)) {
        return fail("The batch engine's path cannot be passed to the command interpreter");
    }
    // Outer quotes around the whole command: /c takes off the first and the last quote.
    std::string line = "cmd.exe /e:ON /v:OFF /d /c \"";
    append_quoted(line, script);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.find('"') != std::string::npos) {
            return fail("A batch engine cannot be given a double quote (" + position_text(i) + ")");
        }
        // The interpreter expands %NAME% inside quotes too, and no escape of it holds in
        // every interpreter (the empty-substring trick is not honoured everywhere).
        if (arg.find('%') != std::string::npos) {
            return fail("A batch engine cannot be given a percent sign (" + position_text(i) + ")");
        }
        if (std::ranges::any_of(arg, is_refused_control)) {
            return fail("A batch engine cannot be given a line break or another control character (" +
                        position_text(i) + ")");
        }
        line += ' ';
        // One that ends in a backslash is quoted too, for the batch files that quote it
        // again ("%~1"): the doubled backslash keeps the last one from escaping that quote.
        if (!arg.empty() && arg.back() != '\\' && std::ranges::all_of(arg, is_plain)) {
            line += arg;
        } else {
            append_quoted(line, arg);
        }
    }
    line += '"';
    return line;
}

}  // namespace corvane::platform
