#include <fcntl.h>

#include "engine/engine_commands.hpp"
#include "engine/engine_event.hpp"
#include "support/engine_host_fixture.hpp"
#include "support/process_probe.hpp"

namespace corvane::engine {
namespace {

using testing::Event;

Event exit_of(const std::string& id) { return {id, "exit", std::string(ENGINE_DISCONNECTED_TEXT)}; }

class EngineStopTest : public testing::EngineHostFixture {
protected:
    // Starts the fake engine with its child and grandchild; answers the three pids.
    std::vector<pid_t> start_family(std::uint64_t channel_id = 1) {
        fake_engine();
        std::string pid_file = temp / ("family-" + std::to_string(channel_id) + ".json");
        environment.set("FAKE_ENGINE_SCENARIO", "family,family-stubborn,stubborn");
        environment.set("FAKE_ENGINE_PID_FILE", pid_file);
        auto launch = start(channel_id);
        EXPECT_TRUE(launch.ok) << launch.error;
        auto pids = testing::read_pid_file(pid_file);
        EXPECT_TRUE(pids);
        return pids.value_or(std::vector<pid_t>{});
    }
};

TEST_F(EngineStopTest, StopsOnlyTheExactRunningIdAndLeavesNoProcess) {
    auto family = start_family();
    ASSERT_EQ(family.size(), 3u);
    for (const auto& other : {std::string(" 1"), std::string("1 "), std::string(""), std::string("2")}) {
        EXPECT_TRUE(is_ok(stop(other))) << "'" << other << "'";
        EXPECT_TRUE(is_ok(write("1", "{}"))) << "engine 1 stopped by '" << other << "'";
    }
    EXPECT_TRUE(is_ok(stop("1")));
    // Checked right away: the stop answers only once the whole tree has been killed.
    for (pid_t pid : family) EXPECT_FALSE(testing::process_alive(pid)) << pid;
    EXPECT_TRUE(is_ok(stop("1")));  // a second stop does nothing
    EXPECT_EQ(events_until_exit().back(), exit_of("1"));
    EXPECT_EQ(write("1", "{}").error, ENGINE_CLOSED_TEXT);
}

TEST_F(EngineStopTest, ReplacedEngineEndsOnItsOwnChannelAndStopsOfItsIdDoNothing) {
    auto first = start_family(1);
    ASSERT_EQ(first.size(), 3u);
    auto second = start_family(2);
    for (pid_t pid : first) EXPECT_FALSE(testing::process_alive(pid)) << pid;
    for (pid_t pid : second) EXPECT_TRUE(testing::process_alive(pid)) << pid;
    EXPECT_EQ(events_until_exit(1).back(), exit_of("1"));

    EXPECT_TRUE(is_ok(stop("1")));
    EXPECT_TRUE(is_ok(write("2", "{}")));
    for (const auto& event : parse_events(channel(2)->messages())) EXPECT_EQ(event.engine_id, "2");
}

TEST_F(EngineStopTest, ExitPathStopsWhateverRunsAndAnEmptySlot) {
    auto family = start_family();
    runtime.block_on(stop_engine(engines()));
    for (pid_t pid : family) EXPECT_FALSE(testing::process_alive(pid)) << pid;
    runtime.block_on(stop_engine(engines()));
    EXPECT_EQ(write("1", "{}").error, ENGINE_CLOSED_TEXT);
}

TEST_F(EngineStopTest, EngineThatExitedByItselfIsStillStopped) {
    engine_script("exit 0");
    ASSERT_TRUE(start().ok);
    events_until_exit();
    EXPECT_TRUE(is_ok(write("1", "{}")));  // still stored: the id check passes
    EXPECT_TRUE(is_ok(stop("1")));
    EXPECT_EQ(write("1", "{}").error, ENGINE_CLOSED_TEXT);
}

enum class Stopper { engine_stop, engine_start, exit_path };

// A daemonised tool run by the agent: it has no parent link to the engine, shares neither
// its session nor its group, ignores every signal but SIGKILL and holds the engine's
// output open.
TEST_F(EngineStopTest, EveryStopEndsADaemonOfTheEngineAndTheExitEventComes) {
    fake_engine();
    for (auto stopper : {Stopper::engine_stop, Stopper::engine_start, Stopper::exit_path}) {
        SCOPED_TRACE(static_cast<int>(stopper));
        std::uint64_t channel_id = static_cast<std::uint64_t>(stopper) * 2 + 1;
        std::string pid_file = temp / ("daemon-" + std::to_string(channel_id) + ".json");
        environment.set("FAKE_ENGINE_SCENARIO", "family,daemon");
        environment.set("FAKE_ENGINE_PID_FILE", pid_file);
        auto launch = start(channel_id);
        ASSERT_TRUE(launch.ok) << launch.error;
        std::string id = launch.value["engineId"];
        auto tree = testing::read_pid_file(pid_file);
        ASSERT_TRUE(tree);
        ASSERT_EQ(tree->size(), 4u);
        for (pid_t pid : *tree) ASSERT_TRUE(testing::process_alive(pid)) << pid;

        environment.set("FAKE_ENGINE_SCENARIO", std::nullopt);
        switch (stopper) {
            case Stopper::engine_stop: EXPECT_TRUE(is_ok(stop(id))); break;
            case Stopper::engine_start: EXPECT_TRUE(start(channel_id + 1).ok); break;
            case Stopper::exit_path: runtime.block_on(stop_engine(engines())); break;
        }
        for (pid_t pid : *tree) EXPECT_FALSE(testing::process_alive(pid)) << pid;
        auto events = events_until_exit(channel_id);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), exit_of(id));
        runtime.block_on(stop_engine(engines()));
    }
}

// A process outside the engine's tree that got hold of the engine's output (here this
// test, through /proc) cannot keep the exit event from coming after a stop.
TEST_F(EngineStopTest, ExitEventFollowsAStopWhileAnOutsiderHoldsTheOutput) {
    engine_script("echo $$; exec sleep 300");
    ASSERT_TRUE(start().ok);
    std::string pid = events_until("stdout").front().data;
    std::vector<platform::UniqueFd> held;
    for (const char* stream : {"/fd/1", "/fd/2"}) {
        held.emplace_back(::open(("/proc/" + pid + stream).c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(held.back()) << stream;
    }
    EXPECT_TRUE(is_ok(stop("1")));
    EXPECT_EQ(events_until_exit().back(), exit_of("1"));
}

// One worker, so the test can let the run time settle and know that the second write is
// parked on the full pipe while holding the engine lock.
class StuckWriterTest : public testing::EngineHostFixture {
protected:
    StuckWriterTest() : EngineHostFixture(1) {}

    void settle() {
        for (int i = 0; i < 10; ++i) runtime.block_on([]() -> asio::awaitable<void> { co_return; }());
    }
};

TEST_F(StuckWriterTest, StopStartAndExitEndAnEngineThatStoppedReading) {
    for (auto stopper : {Stopper::engine_stop, Stopper::engine_start, Stopper::exit_path}) {
        SCOPED_TRACE(static_cast<int>(stopper));
        // Prints its pid, then never reads its input.
        engine_script("echo $$; exec sleep 300");
        std::uint64_t channel_id = static_cast<std::uint64_t>(stopper) * 2 + 1;
        auto launch = start(channel_id);
        ASSERT_TRUE(launch.ok) << launch.error;
        std::string id = launch.value["engineId"];
        pid_t pid = std::stoi(events_until("stdout", 1, channel_id).front().data);

        // A first 2 MiB line fills the pipe and stays in flight; the next write waits for it.
        std::string big = "\"" + std::string(StdinWriter::MAX_HAND_OVER_BYTES - 3, 'a') + "\"";
        ASSERT_TRUE(is_ok(write(id, big)));
        auto stuck = testing::invoke(host, "engine_write", {{"engineId", id}, {"message", "{}"}}, page);
        settle();
        ASSERT_EQ(stuck.responder->answers(), 0) << "the second write should be waiting for the pipe";

        switch (stopper) {
            case Stopper::engine_stop: EXPECT_TRUE(is_ok(stop(id))); break;
            case Stopper::engine_start: EXPECT_TRUE(start(channel_id + 1).ok); break;
            case Stopper::exit_path: runtime.block_on(stop_engine(engines())); break;
        }
        EXPECT_FALSE(testing::process_alive(pid));
        auto answer = stuck.responder->wait();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->error, ENGINE_CLOSED_TEXT);
        EXPECT_EQ(events_until_exit(channel_id).back(), exit_of(id));
        runtime.block_on(stop_engine(engines()));
    }
}

}  // namespace
}  // namespace corvane::engine
