// A temporary folder for one test with fake engines in it: small scripts that run the test
// engine with its --version behaviour chosen.
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_folder.hpp"

namespace corvane::testing {

class TempTree : public TempFolder {
public:
    using TempFolder::path;

    const std::filesystem::path& root() const { return path(); }
    std::string path(const std::string& relative) const { return *this / relative; }

    // Writes `relative` with `content` (folders made as needed) and answers its path.
    std::string file(const std::string& relative, const std::string& content, bool executable = false) const {
        return write(relative, content, executable ? 0755 : 0644);
    }
    std::string folder(const std::string& relative) const {
        std::filesystem::create_directories(root() / relative);
        return (root() / relative).string();
    }

    // A fake engine at `relative`; `environment` is a list of VAR=value words for the test
    // engine, e.g. "FAKE_ENGINE_VERSION_MODE=exit1".
    std::string engine(const std::string& relative, const std::string& environment = "") const {
        return file(
            relative,
            "#!/bin/sh\nFAKE_ENGINE_MAX_LIFETIME_S=60 " + environment + " exec " CORVANE_FAKE_ENGINE " \"$@\"\n", true);
    }
};

}  // namespace corvane::testing
