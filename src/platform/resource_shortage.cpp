/*
 * Recognises resource shortages by the error code at the end of a message.
 */
#include <array>
#include <string>

#include "platform/os_error.hpp"

#ifndef _WIN32
#include <cerrno>
#endif

namespace corvane::platform {

bool tells_resource_shortage(std::string_view text) {
#ifdef _WIN32
    // ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY, ERROR_NO_SYSTEM_RESOURCES
    constexpr std::array codes{4, 8, 14, 1450};
#else
    constexpr std::array codes{EMFILE, ENFILE, EAGAIN, ENOMEM};
#endif
    for (int code : codes) {
        // With EMFILE as 24, "x (os error 24)" matches; the opening text keeps 124 from matching.
        if (text.ends_with(" (os error " + std::to_string(code) + ")")) return true;
    }
    return false;
}

}  // namespace corvane::platform
