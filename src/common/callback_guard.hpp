// The last boundary of every callback that the event loop or the async run time calls.
// Host code reports failures as values, so an exception that reaches one of these is a
// fault: it is written to standard error and becomes a text, never the end of the process.
#pragma once

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// The text of the exception being handled; call it only inside a catch block.
inline std::string current_exception_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

// One line on standard error naming where the exception was caught.
inline void log_escaped_exception(std::string_view where, const std::string& text) noexcept {
    std::fprintf(stderr, "corvane: %.*s failed: %s\n", static_cast<int>(where.size()), where.data(), text.c_str());
    std::fflush(stderr);
}

// Runs `fn`; an exception from it is logged with `where`, and its text is returned.
template <class F>
std::optional<std::string> run_guarded(std::string_view where, F&& fn) noexcept {
    try {
        fn();
        return std::nullopt;
    } catch (...) {
        std::string text;
        try {
            text = current_exception_text();
        } catch (...) {
            text = "unknown error";
        }
        log_escaped_exception(where, text);
        return text;
    }
}

}  // namespace corvane::platform
