// The folders discovery searches for engines, the workspace it suggests, and the label of
// each candidate. Path text follows the given style; the file system is asked through
// DiscoveryFiles.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.hpp"
#include "discovery/discovery_files.hpp"
#include "platform/environment.hpp"

namespace corvane::discovery {

// Folders examined from the program's own folder upward, the program's folder first.
inline constexpr std::size_t WORKSPACE_ANCESTOR_LIMIT = 6;

// The path without its last name: "/a/b" → "/a", "C:\a" → "C:\", "a" → "". Nothing for
// an empty path and for a path that is only a root or a prefix ("/", "C:\", "\\srv\share\").
std::optional<std::string> parent_folder(std::string_view path, platform::PathStyle style);

// "corvane-agent" in the engine home folder: $CORVANE_HOME whenever it is set (even
// empty), else ".corvane" in the home folder.
std::string agent_folder(const platform::Environment& env, std::string_view home, platform::PathStyle style);

struct RootInputs {
    std::optional<std::string> cwd;  // the folder the caller gave, used unchanged
    std::string current_folder;      // the host process's current folder
    std::string own_executable;      // the host program's file
    std::string home;
    std::string agent_folder;
};

// In order: `cwd` when given; the current folder when it holds a regular file
// "pyproject.toml" or a ".git" of any kind; each of the program's folder and its nearest
// ancestors (WORKSPACE_ANCESTOR_LIMIT in all) that holds a regular file "pyproject.toml";
// the home folder only when none of these was added; always last, the agent folder.
// Duplicates stay.
std::vector<std::string> workspace_roots(const RootInputs& inputs, const DiscoveryFiles& files,
                                         platform::PathStyle style);

// The first root when it is an existing folder that has a parent (no root, no empty path);
// otherwise the home folder.
std::string suggested_workspace(const std::vector<std::string>& roots, std::string_view home,
                                const DiscoveryFiles& files, platform::PathStyle style);

// "Workspace installation" when `root` is not the home folder and `path` lies under it;
// else "User installation" when `path` lies under the home folder; else "System
// installation". Paths as listed, compared by components.
std::string_view source_label(std::string_view path, std::string_view root, std::string_view home,
                              platform::PathStyle style);

}  // namespace corvane::discovery
