// The application log folder and its append-only log files (product-update.log,
// dashboard.log): runs of the engine write there, the host never truncates them.
#pragma once

#include <filesystem>

#include "common/result.hpp"
#include "platform/unique_fd.hpp"

namespace corvane::release {

// The application log folder, created with every missing parent but the home folder
// (platform::create_app_folder). Failure: "unknown path: …" when no folder can be named,
// else a text that names the folder.
Result<std::filesystem::path> prepared_log_folder();

// `file` opened for appending (every write lands at the current end), created (owner
// read/write only) when missing, never truncated. Failure: "{file}: {the system's text}".
Result<platform::UniqueFd> open_log_for_append(const std::filesystem::path& file);

}  // namespace corvane::release
