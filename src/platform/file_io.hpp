// Whole-file reads and atomic whole-file writes; failures carry the system's error text.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/unique_fd.hpp"

namespace corvane::platform {

// The whole file, or nothing when the system reports it as not found (ENOENT; on Windows
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND: the file or a folder above it is missing). Any other failure (a folder
// of that name, access denied) gives os_error_text. Opened without blocking, so a FIFO cannot stall the caller. At most
// `max_bytes` + 1 bytes are read: a longer content (a link to /dev/zero, say) comes back cut to that length, which
// tells the caller it is too long.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& file, std::size_t max_bytes);

// Creates `folder` and every missing folder above it (new folders get `mode`, less the
// umask; Windows folders have no mode); an existing folder is fine.
Result<void> create_folders(const std::filesystem::path& folder, mode_t mode = 0700);

// Replaces `file` with `bytes` atomically: a temporary file in the same folder, written,
// fsynced, then renamed over the old one. A reader sees the old or the new content, never
// a part; a failure leaves the old file as it was and removes the temporary file. A
// symbolic link is replaced, never followed: its target stays as it was. The new file
// keeps the old one's permission bits (0600 when there was none or it was a link). The
// folder must exist. On Windows the temporary file is flushed and moved over the old one
// (MoveFileEx with write-through).
Result<void> write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

// `file` opened for appending (every write lands at the current end, whoever else writes
// it), created (owner read/write only) when missing, never truncated. Children get it only
// when it is handed to them as a standard stream. On Windows the descriptor is the C run
// time's, over a handle that may only append.
Result<UniqueFd> open_for_append(const std::filesystem::path& file);

// `file` opened for reading, positioned at its current end: it reads what is appended
// after this call. Not inherited by children.
Result<UniqueFd> open_for_reading_at_end(const std::filesystem::path& file);

// Up to `size` bytes from the file's current position: the count read, 0 at its end. Reading
// again later reads what was appended since. Interrupted reads are repeated.
Result<std::size_t> read_some(int fd, char* buffer, std::size_t size);

}  // namespace corvane::platform
