// A private folder under the system's temporary folder, removed with everything in it
// when the test lets go of it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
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
        ::chmod(file.c_str(), mode);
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
