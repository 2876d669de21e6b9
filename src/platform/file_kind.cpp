/*
 * Looks up what a UTF-8 path names with one status query that follows links, and converts between
 * UTF-8 text and the system's path type. The query takes an error code, so a failed lookup comes
 * back as a status to test and not as an exception.
 */
#include "platform/file_kind.hpp"

namespace corvane::platform {

namespace {

std::filesystem::file_status status_of(const std::string& path) {
    // A NUL byte would make the system test a shorter path than the one named.
    if (path.find('\0') != std::string::npos)
        return std::filesystem::file_status(std::filesystem::file_type::not_found);
    std::error_code error;
    return std::filesystem::status(path_from_utf8(path), error);
}

}  // namespace

std::filesystem::path path_from_utf8(const std::string& path) {
    // The char8_t element type is what makes the path constructor read UTF-8; the bytes themselves
    // are copied unchanged.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool is_regular_file(const std::string& path) { return std::filesystem::is_regular_file(status_of(path)); }
bool is_folder(const std::string& path) { return std::filesystem::is_directory(status_of(path)); }
bool path_exists(const std::string& path) { return std::filesystem::exists(status_of(path)); }

}  // namespace corvane::platform
