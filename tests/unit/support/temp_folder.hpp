// A private folder under the system's temporary folder, removed with everything in it
// when the test lets go of it.
#pragma once

#include <stdlib.h>
#include <sys/types.h>
#ifdef _WIN32
#include <process.h>
#endif

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::testing {

class TempFolder {
public:
    TempFolder() {
#ifdef _WIN32
        // No mkdtemp: the first name that is not taken yet, the folder's creation deciding.
        for (unsigned serial = 0; path_.empty(); ++serial) {
            auto candidate = std::filesystem::temp_directory_path() /
                             ("corvane-test-" + std::to_string(::_getpid()) + "-" + std::to_string(serial));
            if (std::filesystem::create_directory(candidate)) path_ = candidate;
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
#endif
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(std::string_view relative) const { return (path_ / relative).string(); }

    // Writes `bytes` to `relative` (folders created), with `mode` as its permission bits.
    std::string write(std::string_view relative, std::string_view bytes, mode_t mode = 0644) const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        std::error_code ignored;
        std::filesystem::permissions(file, static_cast<std::filesystem::perms>(mode), ignored);
        return file.string();
    }
    // An executable "#!/bin/sh" script with `body` after the first line.
    std::string script(std::string_view relative, std::string_view body) const {
        return write(relative, "#!/bin/sh\n" + std::string(body) + "\n", 0755);
    }

private:
    std::filesystem::path path_;
};

}  // namespace corvane::testing
