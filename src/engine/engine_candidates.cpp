/*
 * Builds paths purely from names and environment values and never tests whether one exists;
 * launch_first does that later, trying them from the front. The order of the add calls is
 * therefore the priority of the installations, and moving one changes which engine wins.
 * engine_candidates answers the configured path alone, or hands over to the list of the style,
 * which fills a Builder and ends with finish.
 */
#include "engine/engine_candidates.hpp"

#include <initializer_list>

#include "common/white_space.hpp"

namespace corvane::engine {

namespace {

using platform::PathStyle;

// Keeps the lister by reference, so a Builder must not outlive the call that was given it; both
// uses are locals.
class Builder {
public:
    Builder(PathStyle style, const platform::FolderLister& list_folder) : style_(style), list_folder_(list_folder) {}

    // `base` joined with each piece in turn.
    std::string join(std::string_view base, std::initializer_list<std::string_view> pieces) const {
        std::string path(base);
        for (auto piece : pieces) path = platform::join_path(path, piece, style_);
        return path;
    }
    void add(std::string_view base, std::initializer_list<std::string_view> pieces) {
        list_.push_back(join(base, pieces));
    }
    // Each taken entry of `root`, joined with `pieces`.
    void add_entries_of(const std::string& root, std::initializer_list<std::string_view> pieces) {
        // The limit goes to the lister, so the cut is made there and not here. An entry is not
        // checked to be a folder: "3.12.1" under /h/.pyenv/versions simply gives
        // /h/.pyenv/versions/3.12.1/bin/corvane.
        for (const auto& name : list_folder_(root, PYTHON_FOLDER_LIMIT)) {
            add(platform::join_path(root, name, style_), pieces);
        }
    }
    // Callable only on an rvalue, because it empties the builder: nothing may be added afterwards.
    EngineCandidates finish() && {
        remove_neighbour_duplicates(list_, style_);
        // A member is not moved implicitly on return; without std::move the whole list would be
        // copied.
        return std::move(list_);
    }

private:
    PathStyle style_;
    const platform::FolderLister& list_folder_;
    EngineCandidates list_;
};

EngineCandidates windows_list(std::string_view workspace, std::string_view home,
                              const std::optional<std::string>& path_env, const platform::Environment& env,
                              const platform::FolderLister& list_folder) {
    Builder list(PathStyle::windows, list_folder);
    const std::string engine_home = env.get("CORVANE_HOME").value_or(list.join(home, {".corvane"}));
    // These two stay optional: when one is unset, its paths are left out instead of being guessed
    // from `home`.
    const auto local = env.get("LOCALAPPDATA");
    const auto roaming = env.get("APPDATA");

    list.add(workspace, {".venv", "Scripts", "corvane.exe"});
    list.add(workspace, {"venv", "Scripts", "corvane.exe"});
    if (path_env) {
        for (const auto& entry : platform::split_search_path(*path_env, PathStyle::windows)) {
            list.add(entry, {"corvane.exe"});
        }
    }
    // A piece may hold several folders, and its forward slashes stay as written even in a Windows
    // path.
    list.add(home, {".local/bin", "corvane.exe"});
    list.add(engine_home, {"corvane-agent", "venv", "Scripts", "corvane.exe"});
    list.add(engine_home, {"corvane-agent", ".venv", "Scripts", "corvane.exe"});
    if (local) {
        list.add(*local, {"corvane", "bin", "corvane.exe"});
        list.add(*local, {"corvane", "corvane-agent/venv/Scripts", "corvane.exe"});
    }
    list.add(home, {".local/share/pipx/venvs/corvane-agent", "Scripts", "corvane.exe"});
    list.add(home, {".local/pipx/venvs/corvane-agent", "Scripts", "corvane.exe"});
    if (roaming) list.add_entries_of(list.join(*roaming, {"Python"}), {"Scripts", "corvane.exe"});
    if (local) list.add_entries_of(list.join(*local, {"Programs/Python"}), {"Scripts", "corvane.exe"});
    return std::move(list).finish();
}

EngineCandidates posix_list(std::string_view workspace, std::string_view home,
                            const std::optional<std::string>& path_env, const platform::Environment& env,
                            const platform::FolderLister& list_folder) {
    Builder list(PathStyle::posix, list_folder);
    const std::string engine_home = env.get("CORVANE_HOME").value_or(list.join(home, {".corvane"}));
    auto xdg_data = env.get_non_empty("XDG_DATA_HOME");
    // The && binds tighter than ?:, and get_non_empty makes front() valid. "/data" is used as it
    // is; "data" is relative and gives way to home/.local/share.
    const std::string data_home = xdg_data && xdg_data->front() == '/' ? *xdg_data : list.join(home, {".local/share"});
    const std::string pyenv_root = env.get_non_empty("PYENV_ROOT").value_or(list.join(home, {".pyenv"}));

    list.add(workspace, {".venv", "bin", "corvane"});
    list.add(workspace, {"venv", "bin", "corvane"});
    if (path_env) {
        for (const auto& entry : platform::split_search_path(*path_env, PathStyle::posix)) list.add(entry, {"corvane"});
    }
    list.add(home, {".local/bin", "corvane"});
    list.add(engine_home, {"corvane-agent", "venv", "bin", "corvane"});
    list.add(engine_home, {"corvane-agent", ".venv", "bin", "corvane"});
    list.add(data_home, {"corvane", "bin", "corvane"});
    list.add(data_home, {"corvane", "corvane-agent/venv/bin", "corvane"});
    list.add(home, {".local/share/pipx/venvs/corvane-agent", "bin", "corvane"});
    list.add(home, {".local/pipx/venvs/corvane-agent", "bin", "corvane"});
    list.add_entries_of(list.join(pyenv_root, {"versions"}), {"bin", "corvane"});
    list.add(data_home, {"uv/tools/corvane-agent", "bin", "corvane"});
    return std::move(list).finish();
}

}  // namespace

// Only neighbours are compared, so a, a, b, a becomes a, b, a: a later repeat stays and costs one
// more try.
void remove_neighbour_duplicates(EngineCandidates& candidates, platform::PathStyle style) {
    EngineCandidates kept;
    kept.reserve(candidates.size());
    for (auto& path : candidates) {
        // Compares with the last kept path, because a kept element of `candidates` has already
        // been moved out and no longer holds its text.
        if (!kept.empty() && platform::paths_equal(kept.back(), path, style)) continue;
        kept.push_back(std::move(path));
    }
    candidates = std::move(kept);
}

EngineCandidates engine_candidates(const std::optional<std::string>& executable, std::string_view workspace,
                                   std::string_view home, const std::optional<std::string>& path_env,
                                   const platform::Environment& env, platform::PathStyle style,
                                   const platform::FolderLister& list_folder) {
    // A configured path turns the search off completely, with no fallback if it fails to start.
    // Text such as "  " counts as not configured and falls through to the search.
    if (executable && !platform::is_blank_text(*executable)) return {*executable};
    if (style == PathStyle::windows) return windows_list(workspace, home, path_env, env, list_folder);
    return posix_list(workspace, home, path_env, env, list_folder);
}

}  // namespace corvane::engine
