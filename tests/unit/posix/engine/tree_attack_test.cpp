// An engine's tree cannot keep itself alive by attacking the guard that holds it: whether the
// guard is stopped, killed or sent signals it does not use, and whether the engine kills it
// itself, every stop answers within its bound and leaves no process of the tree; an engine
// that exits while a daemon holds its output still ends with the "exit" event.
#include <signal.h>

#include <cctype>
#include <chrono>
#include <future>
#include <sstream>

#include "engine/engine_commands.hpp"
#include "engine/engine_event.hpp"
#include "platform/child_registry.hpp"
#include "platform/process_tree.hpp"
#include "support/engine_host_fixture.hpp"
#include "support/process_probe.hpp"

namespace corvane::engine {
namespace {

using namespace std::chrono_literals;

// Bounds waits that would otherwise hang; far above what any of them takes.
constexpr auto call_bound = 20s;

// The first line each engine prints: its pid, its child's, its grandchild's (in a session
// of its own) and its guard's. It attacks once it reads a line: after its start answered.
constexpr const char* family =
    "sleep 300 & child=$!\n"
    "setsid sleep 300 & grandchild=$!\n"
    "echo \"$$ $child $grandchild $PPID\"\n"
    "read go\n";

struct Attack {
    const char* name;
    std::string script;                 // after the family line
    std::vector<int> signals_to_guard;  // sent by the test once the family runs
    bool exits_by_itself;               // the "exit" event comes without a stop
};

const Attack attacks[] = {
    {"guard stopped by the engine", "kill -STOP $PPID\nexec sleep 300", {}, false},
    {"guard stopped from outside", "exec sleep 300", {SIGSTOP}, false},
    {"guard killed with SIGKILL", "exec sleep 300", {SIGKILL}, false},
    {"guard sent SIGSEGV", "exec sleep 300", {SIGSEGV}, false},
    {"guard sent signals it does not use",
     "exec sleep 300",
     {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGRTMIN - 2, SIGRTMIN - 1, SIGRTMAX},
     false},
    {"engine kills its guard", "kill -KILL $PPID\nexec sleep 300", {}, false},
    {"engine exits with a daemon on its output", "exit 0", {}, true},
};

void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.name; }

class TreeAttackTest : public testing::EngineHostFixture, public ::testing::WithParamInterface<Attack> {
protected:
    TreeAttackTest() { platform::children::become_subreaper(); }

    // The pids of engine `id`'s family line.
    std::vector<pid_t> family_of(const std::string& id) {
        std::vector<pid_t> pids;
        channel()->wait_until([&](const std::vector<std::string>& messages) {
            for (const auto& event : parse_events(messages)) {
                if (event.engine_id != id || event.kind != "stdout") continue;
                std::istringstream line(event.data);
                pids.assign(4, 0);
                for (pid_t& pid : pids) line >> pid;
                if (!line) pids.clear();
                return true;
            }
            return false;
        });
        return pids;
    }

    // Runs `call` on a thread of its own; false when it has not answered within the bound.
    static bool answers_in_time(std::function<void()> call) {
        auto answered = std::async(std::launch::async, std::move(call));
        return answered.wait_for(call_bound) == std::future_status::ready;
    }
};

TEST_P(TreeAttackTest, StopAnswersAndNothingOfTheTreeIsLeft) {
    const Attack& attack = GetParam();
    engine_script(std::string(family) + attack.script);
    auto launch = start();
    ASSERT_TRUE(launch.ok) << launch.error;
    std::vector<pid_t> tree = family_of("1");
    ASSERT_EQ(tree.size(), 4u);
    for (int signal : attack.signals_to_guard) ASSERT_EQ(::kill(tree[3], signal), 0) << signal;
    EXPECT_TRUE(is_ok(write("1", "{}")));

    if (attack.exits_by_itself) {
        EXPECT_TRUE(channel()->wait_until(
            [](const std::vector<std::string>& messages) {
                for (const auto& event : parse_events(messages)) {
                    if (event.kind == "exit") return true;
                }
                return false;
            },
            call_bound))
            << "no exit event while the engine's daemon held its output";
    }
    ASSERT_TRUE(answers_in_time([&] { EXPECT_TRUE(is_ok(stop("1"))); })) << "engine_stop did not answer";
    EXPECT_EQ(events_until_exit().back().data, ENGINE_DISCONNECTED_TEXT);
    // The next engine meets the same attack, and the exit's stop ends it.
    ASSERT_TRUE(answers_in_time([&] { EXPECT_TRUE(start().ok); })) << "the next engine_start did not answer";
    auto next = family_of("2");
    EXPECT_TRUE(is_ok(write("2", "{}")));
    tree.insert(tree.end(), next.begin(), next.end());
    ASSERT_TRUE(answers_in_time([&] { runtime.block_on(stop_engine(engines())); })) << "the exit's stop did not answer";
    for (pid_t pid : tree) EXPECT_TRUE(testing::process_ends(pid, call_bound)) << "process " << pid << " is left";
}

INSTANTIATE_TEST_SUITE_P(Attacks, TreeAttackTest, ::testing::ValuesIn(attacks),
                         [](const ::testing::TestParamInfo<Attack>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                             return name;
                         });

}  // namespace
}  // namespace corvane::engine
