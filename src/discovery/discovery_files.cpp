/*
 * Connects DiscoveryFiles to the real file system by wrapping the platform's path calls in
 * callables that hold no state.
 */
#include "discovery/discovery_files.hpp"
#include "platform/canonical_path.hpp"
#include "platform/file_kind.hpp"

namespace corvane::discovery {

DiscoveryFiles DiscoveryFiles::system() {
    DiscoveryFiles files;
    files.is_regular_file = [](const std::string& path) { return platform::is_regular_file(path); };
    files.is_folder = [](const std::string& path) { return platform::is_folder(path); };
    files.exists = [](const std::string& path) { return platform::path_exists(path); };
    // The error of a failed lookup is dropped here, as insert_unique_file only needs to know that
    // it must compare the listed path instead.
    files.canonical = [](const std::string& path) -> std::optional<std::string> {
        auto canonical = platform::canonical_path(path);
        if (!canonical) return std::nullopt;
        return std::move(*canonical);
    };
    return files;
}

}  // namespace corvane::discovery
