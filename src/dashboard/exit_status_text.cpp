/*
 * Words an exit status in one of two ways, chosen by the path style passed in rather than by the
 * platform it runs on.
 */
#include "dashboard/exit_status_text.hpp"

#include "platform/os_error.hpp"

#include <cstdint>
#include <cstdio>

namespace corvane::dashboard {

std::string exit_status_text(const platform::ExitStatus& status, platform::PathStyle style) {
    if (style == platform::PathStyle::windows) {
        // Unsigned, so a negative code such as -1073741819 is seen as 3221225477 and printed as
        // 0xc0000005.
        auto code = static_cast<std::uint32_t>(status.code);
        if (code & 0x80000000u) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", code);
            return std::string("exit code: ") + hex;
        }
        return "exit code: " + std::to_string(code);
    }
    if (status.exited()) return "exit code: " + std::to_string(status.code);
    std::string text = "signal: " + std::to_string(status.signal);
    // A signal without a known name shows its number alone.
    if (const char* name = platform::signal_name(status.signal)) text += std::string(" (SIG") + name + ")";
    return text;
}

}  // namespace corvane::dashboard
