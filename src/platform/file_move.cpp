#include "platform/file_move.hpp"

#include <system_error>

#include "platform/file_kind.hpp"
#include "platform/os_error.hpp"

namespace corvane::platform {

Result<void> move_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (!error) return {};
#ifdef _WIN32
    // The C run time's error number there, not a Windows error code.
    const std::string text = error.message() + " (os error " + std::to_string(error.value()) + ")";
#else
    const std::string text = os_error_text(error.value());
#endif
    return fail(path_to_utf8(from) + ": " + text);
}

}  // namespace corvane::platform
