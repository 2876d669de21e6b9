#include "release/app_log.hpp"

#include <fcntl.h>

#include <cerrno>

#include "platform/app_folders.hpp"
#include "platform/file_io.hpp"
#include "platform/os_error.hpp"

namespace corvane::release {

Result<std::filesystem::path> prepared_log_folder() {
    auto folder = platform::log_folder();
    if (!folder) return folder.failure();
    if (auto created = platform::create_folders(*folder); !created) return created.failure();
    return folder;
}

Result<platform::UniqueFd> open_log_for_append(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return fail(platform::os_error_text(errno));
    return platform::UniqueFd(fd);
}

}  // namespace corvane::release
