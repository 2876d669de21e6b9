// Deciding whether one candidate executable is a working engine: run it with "--version"
// and look for the version line on its standard output.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "discovery/discovery_report.hpp"

namespace corvane::discovery {

inline constexpr std::chrono::seconds ENGINE_PROBE_TIMEOUT{15};
inline constexpr std::size_t PROBE_OUTPUT_LIMIT = 16384;
inline constexpr std::string_view ENGINE_VERSION_PREFIX = "Corvane Agent v";

struct ProbeLimits {
    // For reading the output and collecting the exit together; tests shorten it.
    std::chrono::steady_clock::duration timeout = ENGINE_PROBE_TIMEOUT;
};

// An engine, or the warning text that tells why the candidate is none.
using ProbeResult = std::variant<DiscoveredEngine, std::string>;

struct ProbeOutcome {
    std::size_t position = 0;  // the candidate's place in its probe group, handed back
    ProbeResult result;
    // The warning tells of the host's own shortage (descriptors, processes, memory), not of
    // the candidate: discovery then cannot tell which candidates work.
    bool resource_shortage = false;
};

// The first line of `output` that begins with ENGINE_VERSION_PREFIX (byte for byte, nothing
// before it). Invalid UTF-8 becomes U+FFFD; lines end at "\n", and one "\r" right before
// a removed "\n" goes with it.
std::optional<std::string> find_version_line(std::string_view output);

// Runs `path --version` with standard input and standard error on the null device, reads at
// most PROBE_OUTPUT_LIMIT bytes of its output and waits for its exit, both within
// `limits.timeout`; then ends its process tree if it still runs. Never fails as a whole:
// the warnings are "{path}: {system text}" (no start), "Engine output unavailable",
// a read or wait error's system text, "{path} did not respond within fifteen seconds."
// and "{path} did not report a working Corvane installation.".
asio::awaitable<ProbeOutcome> probe_engine(std::string path, std::string source, std::size_t position,
                                           ProbeLimits limits = {});

}  // namespace corvane::discovery
