// What a path names, links followed. Paths are UTF-8 on every system: a narrow path on
// Windows would otherwise be read in the ANSI code page, and a folder with other letters
// would never be found.
#pragma once

#include <filesystem>
#include <string>

namespace corvane::platform {

// The path as the system's path type, read as UTF-8.
std::filesystem::path path_from_utf8(const std::string& path);
// The path as UTF-8 text, for messages that name it.
std::string path_to_utf8(const std::filesystem::path& path);

bool is_regular_file(const std::string& path);
bool is_folder(const std::string& path);
// Anything at all, a dangling link excluded.
bool path_exists(const std::string& path);

}  // namespace corvane::platform
