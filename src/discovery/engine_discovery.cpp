/*
 * Finds candidate engines, drops duplicates and runs the remaining ones to learn which of them
 * work. discover_engines reads the process's folders and preferences, derives the search roots,
 * lists candidates for each root and keeps the first distinct regular files. These are probed in
 * small groups, one group ending before the next starts, and each outcome becomes an engine or a
 * warning. The inputs are held by reference across every suspension, so the caller must keep them
 * alive until the coroutine ends.
 */
#include "discovery/engine_discovery.hpp"

#include "common/utf8.hpp"
#include "discovery/workspace_roots.hpp"
#include "engine/engine_candidates.hpp"
#include "main/preferences.hpp"
#include "platform/canonical_path.hpp"
#include "platform/current_folder.hpp"
#include "platform/home_folder.hpp"
#include "platform/own_executable.hpp"

namespace corvane::discovery {

namespace {

Result<std::string> process_own_executable() {
    // An empty recorded path falls back to resolving /proc/self/exe, which on Linux links to the
    // running program's file.
    if (!platform::own_executable().empty()) return platform::own_executable();
    return platform::canonical_path("/proc/self/exe");
}

}  // namespace

DiscoveryInputs DiscoveryInputs::from_process() {
    DiscoveryInputs inputs;
    inputs.environment = platform::Environment::from_process();
    // The lambda keeps its own copy of the environment, so it stays valid when the inputs are
    // copied or moved.
    inputs.home_folder = [env = inputs.environment] { return platform::home_folder(env); };
    inputs.current_folder = platform::current_folder;
    inputs.own_executable = process_own_executable;
    inputs.load_preferences = [env = inputs.environment] { return desktop::load_preferences(env); };
    inputs.files = DiscoveryFiles::system();
    // A std::function cannot carry default arguments, so this wrapper supplies the call in which
    // probe_engine's limits take their default.
    inputs.probe = [](std::string path, std::string source, std::size_t position) {
        return probe_engine(std::move(path), std::move(source), position);
    };
    return inputs;
}

std::vector<DiscoveryEntry> discovery_entries(const std::optional<std::string>& saved_executable,
                                              const std::vector<std::string>& roots, const std::string& home,
                                              const DiscoveryInputs& inputs) {
    std::vector<DiscoveryEntry> entries;
    if (saved_executable && !saved_executable->empty()) {
        entries.push_back({*saved_executable, std::string(SAVED_ENGINE)});
    }
    const auto path_env = inputs.environment.get("PATH");
    for (const auto& root : roots) {
        for (auto& path : engine::engine_candidates(std::nullopt, root, home, path_env, inputs.environment,
                                                    inputs.style, inputs.list_folder)) {
            // The label must be worked out before path is moved into the entry.
            std::string source(source_label(path, root, home, inputs.style));
            entries.push_back({std::move(path), std::move(source)});
        }
    }
    return entries;
}

bool insert_unique_file(std::vector<std::string>& seen, const DiscoveryEntry& entry, const DiscoveryFiles& files,
                        platform::PathStyle style) {
    if (!files.is_regular_file(entry.path)) return false;
    // If /home/u/bin/tool links to /opt/tool and both are listed, the second compares equal and is
    // dropped. Only the comparison uses the canonical path; the kept entry still shows
    // /home/u/bin/tool.
    std::string compared = files.canonical(entry.path).value_or(entry.path);
    for (const auto& kept : seen) {
        if (platform::paths_equal(kept, compared, style)) return false;
    }
    seen.push_back(std::move(compared));
    return true;
}

std::vector<DiscoveryEntry> unique_files(const std::vector<DiscoveryEntry>& entries, const DiscoveryFiles& files,
                                         platform::PathStyle style) {
    std::vector<std::string> seen;
    std::vector<DiscoveryEntry> kept;
    for (const auto& entry : entries) {
        // Entries past the limit are dropped anyway: no need to ask the file system.
        if (kept.size() == MAX_DISCOVERED_ENGINES) break;
        // The first of several equal files wins, so a saved engine keeps its own label even when a
        // root lists the same file again.
        if (insert_unique_file(seen, entry, files, style)) kept.push_back(entry);
    }
    return kept;
}

asio::awaitable<Result<DiscoveryReport>> discover_engines(std::optional<std::string> cwd,
                                                          const DiscoveryInputs& inputs) {
    const auto home = inputs.home_folder();
    if (!home) co_return fail(std::string(NO_HOME_TEXT));
    auto current = inputs.current_folder();
    if (!current) co_return current.failure();
    auto own = inputs.own_executable();
    if (!own) co_return own.failure();
    auto preferences = inputs.load_preferences();
    if (!preferences) co_return preferences.failure();

    // cwd is moved away here and must not be read afterwards, while home is copied because later
    // steps still use it.
    RootInputs root_inputs{std::move(cwd), *current, *own, *home,
                           agent_folder(inputs.environment, *home, inputs.style)};
    const auto roots = workspace_roots(root_inputs, inputs.files, inputs.style);

    DiscoveryReport report;
    report.suggested_workspace = platform::utf8_lossy(suggested_workspace(roots, *home, inputs.files, inputs.style));
    const auto entries =
        unique_files(discovery_entries(preferences->executable, roots, *home, inputs), inputs.files, inputs.style);

    auto executor = co_await asio::this_coro::executor;
    // With 7 entries the groups start at 0, 3 and 6 and hold 3, 3 and 1 probes.
    for (std::size_t first = 0; first < entries.size(); first += PROBE_GROUP_SIZE) {
        std::vector<ProbeTask> group;
        for (std::size_t i = first; i < std::min(first + PROBE_GROUP_SIZE, entries.size()); ++i) {
            group.push_back({entries[i].path, entries[i].source});
        }
        auto results = co_await run_probe_group(executor, group, inputs.probe);
        for (auto& failure : results.failures) report.warnings.push_back(std::move(failure));
        for (auto& outcome : results.outcomes) {
            // One shortage discards the whole report, including engines already found, and no
            // later group starts. A prober that sets this flag must also give a text as its
            // result, or std::get throws.
            if (outcome.resource_shortage) {
                co_return fail(std::string(DISCOVERY_SHORTAGE_PREFIX) + std::get<std::string>(outcome.result));
            }
            if (auto* engine = std::get_if<DiscoveredEngine>(&outcome.result)) {
                report.engines.push_back(std::move(*engine));
            } else {
                report.warnings.push_back(std::move(std::get<std::string>(outcome.result)));
            }
        }
    }
    co_return report;
}

}  // namespace corvane::discovery
