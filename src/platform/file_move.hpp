// Moving a directory entry to another name in the same folder.
#pragma once

#include <filesystem>

#include "common/result.hpp"

namespace corvane::platform {

// Renames `from` to `to`, replacing a file there. A symbolic link is moved itself, never
// followed, so an entry that cannot even be read (a link loop, a link to a system file)
// can still be kept aside. Failure: "{from}: {the system's text}".
Result<void> move_entry(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace corvane::platform
