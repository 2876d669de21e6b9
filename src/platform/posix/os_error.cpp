/*
 * Turns errno values and signal numbers into text, keeping the number: ENOENT gives "No such file
 * or directory (os error 2)" on Linux.
 */
#include "platform/os_error.hpp"

#include <cstring>

namespace corvane::platform {

std::string os_error_text(int code) {
    const char* message = ::strerrordesc_np(code);
    std::string text = message ? std::string(message) : "Unknown error " + std::to_string(code);
    text += " (os error ";
    text += std::to_string(code);
    text += ')';
    return text;
}

const char* signal_name(int signal) { return ::sigabbrev_np(signal); }

}  // namespace corvane::platform
