// What discovery asks the file system, behind a seam so the root and label rules can be
// checked in both path styles without real files.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane::discovery {

struct DiscoveryFiles {
    // Each follows links; an entry the system cannot report on counts as absent.
    std::function<bool(const std::string& path)> is_regular_file;
    std::function<bool(const std::string& path)> is_folder;
    std::function<bool(const std::string& path)> exists;
    // The file's canonical path (links resolved), or nothing when it cannot be had.
    std::function<std::optional<std::string>(const std::string& path)> canonical;

    // The host's own file system.
    static DiscoveryFiles system();
};

}  // namespace corvane::discovery
