/*
 * Turns a Windows error code into one line of text that ends with the code, from the system's
 * message table or, failing that, a fixed phrase.
 */
#include "platform/os_error.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

// The system's message for a Windows error code, in English where the system has it.
std::string os_error_text(int code) {
    wchar_t* buffer = nullptr;
    // The system allocates the text and stores its address in `buffer`, hence the casts below and
    // the LocalFree. Inserts such as %1 stay as they are, since no arguments are passed for them.
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length =
        ::FormatMessageW(flags, nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                         reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0) {
        // Language 0 lets the system pick one it has.
        length = ::FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                  nullptr);
    }
    std::string text;
    if (length > 0 && buffer) {
        std::wstring_view message(buffer, length);
        while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) message.remove_suffix(1);
        text = from_wide(message);
    } else {
        text = "Unknown error " + std::to_string(code);
    }
    if (buffer) ::LocalFree(buffer);
    return text + " (os error " + std::to_string(code) + ")";
}

const char* signal_name(int) { return nullptr; }

}  // namespace corvane::platform
