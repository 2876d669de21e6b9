// Engine discovery: which engine installations exist and which of them work.
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/paths.hpp"
#include "common/result.hpp"
#include "discovery/discovery_files.hpp"
#include "discovery/discovery_report.hpp"
#include "discovery/probe_group.hpp"
#include "platform/environment.hpp"
#include "platform/folder_entries.hpp"
#include "preferences/preferences_record.hpp"

namespace corvane::discovery {

// Entries kept for probing after duplicates are dropped.
inline constexpr std::size_t MAX_DISCOVERED_ENGINES = 16;
// Probes that run at the same time.
inline constexpr std::size_t PROBE_GROUP_SIZE = 3;

inline constexpr std::string_view NO_HOME_TEXT = "Cannot find your home folder";
// A probe that could not start for want of the host's own resources: no report could tell
// which engines work, so the call fails with this and the probe's text.
inline constexpr std::string_view DISCOVERY_SHORTAGE_PREFIX = "Cannot look for engines now: ";

struct DiscoveryEntry {
    std::string path;  // as listed
    std::string source;

    bool operator==(const DiscoveryEntry&) const = default;
};

// Everything discovery reads from the system; tests build their own.
struct DiscoveryInputs {
    platform::PathStyle style = platform::native_path_style;
    platform::Environment environment;
    std::function<std::optional<std::string>()> home_folder;
    std::function<Result<std::string>()> current_folder;
    std::function<Result<std::string>()> own_executable;
    std::function<Result<desktop::Preferences>()> load_preferences;
    DiscoveryFiles files;
    platform::FolderLister list_folder = platform::list_folder_entries;
    EngineProber probe;

    // The host process's own environment, folders, preferences and file system, and the
    // version probe with its real time limit.
    static DiscoveryInputs from_process();
};

// The saved engine first ("Saved engine", when the value is not empty; not trimmed), then
// the candidate list of each root in turn, each path labelled by source_label.
std::vector<DiscoveryEntry> discovery_entries(const std::optional<std::string>& saved_executable,
                                              const std::vector<std::string>& roots, const std::string& home,
                                              const DiscoveryInputs& inputs);

// Keeps an entry that is an existing regular file (links followed) whose canonical path
// (or, when that cannot be had, its own path) is not in `seen` yet, and adds that path.
bool insert_unique_file(std::vector<std::string>& seen, const DiscoveryEntry& entry, const DiscoveryFiles& files,
                        platform::PathStyle style);

// The first MAX_DISCOVERED_ENGINES entries that insert_unique_file keeps.
std::vector<DiscoveryEntry> unique_files(const std::vector<DiscoveryEntry>& entries, const DiscoveryFiles& files,
                                         platform::PathStyle style);

// Home folder, current folder, own executable and preferences (a failure of any of them
// fails the call, nothing probed), then the roots, the suggestion, the entries, and the
// probes PROBE_GROUP_SIZE at a time, group after group. `engines` and `warnings` follow the
// order of the entries whatever order the probes end in; the description of a probe task
// that ended abnormally stands ahead of the warnings of its group.
asio::awaitable<Result<DiscoveryReport>> discover_engines(std::optional<std::string> cwd,
                                                          const DiscoveryInputs& inputs);

}  // namespace corvane::discovery
