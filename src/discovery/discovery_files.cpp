#include "discovery/discovery_files.hpp"
#include "platform/canonical_path.hpp"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace corvane::discovery {

namespace {

std::optional<mode_t> file_mode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mode;
}

}  // namespace

DiscoveryFiles DiscoveryFiles::system() {
    DiscoveryFiles files;
    files.is_regular_file = [](const std::string& path) {
        auto mode = file_mode(path);
        return mode && S_ISREG(*mode);
    };
    files.is_folder = [](const std::string& path) {
        auto mode = file_mode(path);
        return mode && S_ISDIR(*mode);
    };
    files.exists = [](const std::string& path) { return file_mode(path).has_value(); };
    files.canonical = [](const std::string& path) -> std::optional<std::string> {
        auto canonical = platform::canonical_path(path);
        if (!canonical) return std::nullopt;
        return std::move(*canonical);
    };
    return files;
}

}  // namespace corvane::discovery
