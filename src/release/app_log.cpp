/*
 * Prepares the log folder and opens log files through the platform layer, handing its failures on
 * as results; opening puts the file's path before the error text.
 */
#include "release/app_log.hpp"

#include "platform/app_folders.hpp"
#include "platform/environment.hpp"
#include "platform/file_io.hpp"
#include "platform/file_kind.hpp"

namespace corvane::release {

Result<std::filesystem::path> prepared_log_folder() {
    // One snapshot serves both naming and creating the folder, so both steps see the same
    // variables.
    const auto env = platform::Environment::from_process();
    auto folder = platform::log_folder(env);
    if (!folder) return folder.failure();
    if (auto created = platform::create_app_folder(*folder, env); !created) return created.failure();
    return folder;
}

Result<platform::UniqueFd> open_log_for_append(const std::filesystem::path& file) {
    auto log = platform::open_for_append(file);
    if (!log) return fail(platform::path_to_utf8(file) + ": " + log.error());
    return log;
}

}  // namespace corvane::release
