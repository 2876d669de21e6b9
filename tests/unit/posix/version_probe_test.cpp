// The version probe against the test engine and its ways of getting --version wrong.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "discovery/probe_group.hpp"
#include "discovery/version_probe.hpp"
#include "platform/runtime.hpp"
#include "support/process_probe.hpp"
#include "support/temp_tree.hpp"

using namespace corvane;
using namespace corvane::discovery;
using namespace std::chrono_literals;

namespace {

// Short enough for the hanging cases, long enough for the test engine to start.
constexpr ProbeLimits HANG_LIMITS{3s};
// A candidate that starts a child and a grandchild (three Node programs one after the
// other) before it hangs: on a loaded machine that alone can take longer than the above.
constexpr ProbeLimits FAMILY_LIMITS{12s};

class VersionProbeTest : public ::testing::Test {
protected:
    ProbeOutcome probe(const std::string& path, ProbeLimits limits = {}) {
        return runtime.block_on(probe_engine(path, "Saved engine", 2, limits));
    }
    // The probes all at once, in one group, so the hanging ones share one wait.
    // A path listed in `slower` gets `slower_limits` instead.
    std::vector<ProbeOutcome> probe_together(const std::vector<std::string>& paths, ProbeLimits limits,
                                             const std::string& slower = {}, ProbeLimits slower_limits = {}) {
        EngineProber prober = [=](std::string path, std::string source, std::size_t position) {
            const ProbeLimits chosen = !slower.empty() && path == slower ? slower_limits : limits;
            return probe_engine(std::move(path), std::move(source), position, chosen);
        };
        std::vector<ProbeTask> tasks;
        for (const auto& p : paths) tasks.push_back({p, "System installation"});
        auto results = runtime.block_on(run_probe_group(runtime.executor(), tasks, prober));
        EXPECT_TRUE(results.failures.empty());
        return results.outcomes;
    }

    platform::Runtime runtime{4, 2};
    corvane::testing::TempTree tree;
};

std::string warning_of(const ProbeOutcome& outcome) {
    auto* text = std::get_if<std::string>(&outcome.result);
    return text ? *text : "<engine>";
}

TEST_F(VersionProbeTest, OutputModes) {
    const struct {
        const char* mode;
        std::optional<std::string> version;  // none: not an engine
    } cases[] = {
        {"ok", "Corvane Agent v0.9.0"},
        {"exit1", std::nullopt},
        {"no-prefix", std::nullopt},
        {"lowercase", std::nullopt},
        {"leading-space", std::nullopt},
        {"stderr-only", std::nullopt},
        {"prefix-only", "Corvane Agent v"},
        {"crlf", "Corvane Agent v0.9.0"},
        {"trailing-cr", "Corvane Agent v0.9.0\r"},
        {"preamble", "Corvane Agent v0.9.0"},
        {"late", std::nullopt},
        {"cut", "Corvane Agent v0.9"},
        {"bad-utf8", "Corvane Agent v0.9.0-\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"read-stdin", "Corvane Agent v0.9.0"},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        paths.push_back(
            tree.engine(std::string(c.mode) + "/corvane", std::string("FAKE_ENGINE_VERSION_MODE=") + c.mode));
    }
    const auto outcomes = probe_together(paths, {});
    ASSERT_EQ(outcomes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].mode);
        EXPECT_EQ(outcomes[i].position, i);
        if (cases[i].version) {
            ASSERT_EQ(warning_of(outcomes[i]), "<engine>");
            EXPECT_EQ(std::get<DiscoveredEngine>(outcomes[i].result),
                      (DiscoveredEngine{paths[i], *cases[i].version, "System installation"}));
        } else {
            EXPECT_EQ(warning_of(outcomes[i]), paths[i] + " did not report a working Corvane installation.");
        }
    }
}

TEST_F(VersionProbeTest, CandidatesThatNeverFinishAreEndedAtTheLimit) {
    const char* modes[] = {"hang", "hang-after", "close-hang", "flood"};
    std::vector<std::string> paths;
    for (const char* mode : modes) {
        paths.push_back(tree.engine(std::string(mode) + "/corvane", std::string("FAKE_ENGINE_VERSION_MODE=") + mode));
    }
    // A candidate whose children hold its output open: the whole tree has to go.
    const std::string pid_file = tree.path("family.json");
    const std::string family = tree.engine("family/corvane",
                                           "FAKE_ENGINE_VERSION_MODE=hang FAKE_ENGINE_SCENARIO=family-pipes "
                                           "FAKE_ENGINE_FAMILY_ON=version FAKE_ENGINE_PID_FILE=" +
                                               pid_file);
    paths.push_back(family);
    const auto outcomes = probe_together(paths, HANG_LIMITS, family, FAMILY_LIMITS);
    ASSERT_EQ(outcomes.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(warning_of(outcomes[i]), paths[i] + " did not respond within fifteen seconds.");
    }
    std::ifstream in(pid_file);
    ASSERT_TRUE(in) << "the family was not started within the limit";
    const auto pids = nlohmann::json::parse(in);
    for (const char* member : {"engine", "child", "grandchild"}) {
        // Killed: gone, or at most a zombie waiting for its (foreign) parent. A killed process
        // may still be listed as running for a moment, until it is scheduled to die.
        EXPECT_TRUE(corvane::testing::process_ends(pids[member].get<pid_t>())) << member;
    }
}

TEST_F(VersionProbeTest, FilesThatCannotRun) {
    const std::string text_file = tree.file("text/corvane", "just some text\n", true);
    EXPECT_EQ(warning_of(probe(text_file)), text_file + ": Exec format error (os error 8)");
    const std::string not_executable = tree.file("plain/corvane", "#!/bin/sh\necho hi\n");
    EXPECT_EQ(warning_of(probe(not_executable)), not_executable + ": Permission denied (os error 13)");
    const std::string missing = tree.path("missing/corvane");
    EXPECT_EQ(warning_of(probe(missing)), missing + ": No such file or directory (os error 2)");
}

TEST_F(VersionProbeTest, PositionAndSourceComeBackUnchanged) {
    const std::string path = tree.engine("ok/corvane", "FAKE_ENGINE_VERSION=2.1.0");
    const auto outcome = probe(path);
    EXPECT_EQ(outcome.position, 2u);
    EXPECT_EQ(std::get<DiscoveredEngine>(outcome.result),
              (DiscoveredEngine{path, "Corvane Agent v2.1.0", "Saved engine"}));
}

}  // namespace
