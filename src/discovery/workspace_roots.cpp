/*
 * Decides where to look for engines, which folder to suggest and how to label a candidate.
 * workspace_roots builds an ordered list and suggested_workspace looks only at its first entry, so
 * changing the order changes the suggestion. source_label later judges each candidate against the
 * root that listed it. parent_folder works on text alone and serves both to climb folders and to
 * recognise a root.
 */
#include "discovery/workspace_roots.hpp"

#include "discovery/discovery_report.hpp"

namespace corvane::discovery {

using platform::ComponentKind;
using platform::PathStyle;

std::optional<std::string> parent_folder(std::string_view path, PathStyle style) {
    const auto components = platform::path_components(path, style);
    if (components.empty()) return std::nullopt;
    const auto last = components.back().kind;
    if (last == ComponentKind::prefix || last == ComponentKind::root) return std::nullopt;
    if (components.size() == 1) return std::string();
    const auto& before = components[components.size() - 2];
    // The subtraction is valid only because component texts are views into path. For "/a/b" the
    // component "a" ends at offset 2, which gives "/a".
    const auto end = static_cast<std::size_t>(before.text.data() + before.text.size() - path.data());
    return std::string(path.substr(0, end));
}

std::string agent_folder(const platform::Environment& env, std::string_view home, PathStyle style) {
    const std::string engine_home = env.get("CORVANE_HOME").value_or(platform::join_path(home, ".corvane", style));
    return platform::join_path(engine_home, "corvane-agent", style);
}

std::vector<std::string> workspace_roots(const RootInputs& inputs, const DiscoveryFiles& files, PathStyle style) {
    std::vector<std::string> roots;
    if (inputs.cwd) roots.push_back(*inputs.cwd);

    const auto holds_project_file = [&](const std::string& folder) {
        return files.is_regular_file(platform::join_path(folder, "pyproject.toml", style));
    };
    if (holds_project_file(inputs.current_folder) ||
        files.exists(platform::join_path(inputs.current_folder, ".git", style))) {
        roots.push_back(inputs.current_folder);
    }

    auto folder = parent_folder(inputs.own_executable, style);
    // The walk also stops when no parent is left: /opt/bin/tool examines /opt/bin, /opt and /,
    // three of the six allowed.
    for (std::size_t examined = 0; folder && examined < WORKSPACE_ANCESTOR_LIMIT; ++examined) {
        if (holds_project_file(*folder)) roots.push_back(*folder);
        folder = parent_folder(*folder, style);
    }

    // Must come before the agent folder is added, or the list would never be empty here.
    if (roots.empty()) roots.push_back(inputs.home);
    roots.push_back(inputs.agent_folder);
    return roots;
}

std::string suggested_workspace(const std::vector<std::string>& roots, std::string_view home,
                                const DiscoveryFiles& files, PathStyle style) {
    if (!roots.empty()) {
        const std::string& first = roots.front();
        if (files.is_folder(first) && parent_folder(first, style)) return first;
    }
    return std::string(home);
}

std::string_view source_label(std::string_view path, std::string_view root, std::string_view home, PathStyle style) {
    // Without the first test, everything found under a home folder used as root would be labelled
    // a workspace installation.
    if (!platform::paths_equal(root, home, style) && platform::path_starts_with(path, root, style)) {
        return WORKSPACE_INSTALLATION;
    }
    if (platform::path_starts_with(path, home, style)) return USER_INSTALLATION;
    return SYSTEM_INSTALLATION;
}

}  // namespace corvane::discovery
