// Running one group of version probes side by side and waiting for all of them.
#pragma once

#include <asio.hpp>
#include <functional>
#include <string>
#include <vector>

#include "discovery/version_probe.hpp"

namespace corvane::discovery {

// Probes one candidate: its path, its source label and its position in the group.
using EngineProber =
    std::function<asio::awaitable<ProbeOutcome>(std::string path, std::string source, std::size_t position)>;

struct ProbeTask {
    std::string path;
    std::string source;
};

struct GroupResults {
    // One description per task that ended abnormally (it threw), in the order they ended.
    std::vector<std::string> failures;
    // The other tasks' outcomes, in the order of their positions.
    std::vector<ProbeOutcome> outcomes;
};

// Starts one task per entry on `executor`, all at once, and resumes when every one has
// ended. `probe` must stay valid until then.
asio::awaitable<GroupResults> run_probe_group(asio::any_io_executor executor, const std::vector<ProbeTask>& tasks,
                                              const EngineProber& probe);

}  // namespace corvane::discovery
