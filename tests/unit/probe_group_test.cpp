// One probe group on the multi-thread pool: every probe answered, in position order,
// whatever thread ends which probe first.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "discovery/probe_group.hpp"
#include "platform/runtime.hpp"

using namespace corvane;
using namespace corvane::discovery;

namespace {

// Answers at once, without suspending: a candidate whose --version returns immediately.
asio::awaitable<ProbeOutcome> instant_probe(std::string path, std::string, std::size_t position) {
    if (path == "throws") throw std::runtime_error("no memory");
    co_return ProbeOutcome{position, ProbeResult{std::move(path)}};
}

struct Round {
    std::vector<std::string> paths;
    std::vector<std::string> warnings;  // the outcomes' texts, in position order
    std::vector<std::string> failures;
};

// Each group lives on the heap and is freed the moment its caller resumes, as discovery's
// own groups are: an initiation that still reads it afterwards reads freed memory.
asio::awaitable<std::vector<Round>> run_rounds(asio::any_io_executor executor, std::vector<Round> rounds, int repeats) {
    const EngineProber prober = instant_probe;
    std::vector<Round> seen;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (const auto& round : rounds) {
            auto tasks = std::make_unique<std::vector<ProbeTask>>();
            for (const auto& path : round.paths) tasks->push_back({path, "System installation"});
            auto results = co_await run_probe_group(executor, *tasks, prober);
            tasks.reset();
            Round got{round.paths, {}, std::move(results.failures)};
            for (auto& outcome : results.outcomes) got.warnings.push_back(std::get<std::string>(outcome.result));
            seen.push_back(std::move(got));
        }
    }
    co_return seen;
}

TEST(ProbeGroup, QuickProbesRacedOnThePoolAreAllAnsweredInOrder) {
    const std::vector<Round> rounds = {
        {{}, {}, {}},
        {{"a"}, {"a"}, {}},
        {{"a", "b", "c"}, {"a", "b", "c"}, {}},
        {{"a", "throws", "c"}, {"a", "c"}, {"Engine probe failed: no memory"}},
    };
    platform::Runtime runtime{4, 1};
    const int repeats = 2000;
    auto seen = runtime.block_on(run_rounds(runtime.executor(), rounds, repeats));
    ASSERT_EQ(seen.size(), rounds.size() * repeats);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto& expected = rounds[i % rounds.size()];
        ASSERT_EQ(seen[i].warnings, expected.warnings) << "round " << i;
        ASSERT_EQ(seen[i].failures, expected.failures) << "round " << i;
    }
}

}  // namespace
