// A temporary folder for one test, removed with everything in it afterwards, and fake
// engines in it: small scripts that run the test engine with its --version behaviour chosen.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace corvane::testing {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    // Writes `relative` with `content` (folders made as needed) and answers its path.
    std::string file(const std::string& relative, const std::string& content, bool executable = false) const {
        const auto target = root_ / relative;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << content;
        if (executable) ::chmod(target.c_str(), 0755);
        return target.string();
    }
    std::string folder(const std::string& relative) const {
        std::filesystem::create_directories(root_ / relative);
        return (root_ / relative).string();
    }

    // A fake engine at `relative`; `environment` is a list of VAR=value words for the test
    // engine, e.g. "FAKE_ENGINE_VERSION_MODE=exit1".
    std::string engine(const std::string& relative, const std::string& environment = "") const {
        return file(relative,
                    "#!/bin/sh\nFAKE_ENGINE_MAX_LIFETIME_S=60 " + environment + " exec " CORVANE_FAKE_ENGINE " \"$@\"\n",
                    true);
    }

private:
    std::filesystem::path root_;
};

}  // namespace corvane::testing
