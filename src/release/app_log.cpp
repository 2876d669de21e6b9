#include "release/app_log.hpp"

#include "platform/app_folders.hpp"
#include "platform/file_io.hpp"

namespace corvane::release {

Result<std::filesystem::path> prepared_log_folder() {
    auto folder = platform::log_folder();
    if (!folder) return folder.failure();
    if (auto created = platform::create_folders(*folder); !created) return created.failure();
    return folder;
}

Result<platform::UniqueFd> open_log_for_append(const std::filesystem::path& file) {
    return platform::open_for_append(file);
}

}  // namespace corvane::release
