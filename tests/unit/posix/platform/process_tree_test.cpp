/*
 * Checks how a process tree is found and ended, from the parsing of one stat line up to real
 * processes. The first two tests need no processes: they feed a fixed line to parse_process_stat
 * and a made-up table to tree_members. The KillTreeTest cases spawn children, learn the
 * descendants' pids from a file or from stdout, run kill_process_tree to its end on the runtime
 * and then look at each pid.
 */
#include "platform/process_tree.hpp"
#include "platform/tree_freeze.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/process_spawn.hpp"
#include "platform/runtime.hpp"
#include "support/process_probe.hpp"
#include "support/temp_folder.hpp"

namespace corvane::platform {
namespace {

using testing::process_alive;

TEST(ProcessStatTest, CommandNamesWithSpacesAndParentheses) {
    // The name may itself hold parentheses and spaces, so it ends at the last closing one: here it
    // is `a) (b c)`, and the state, parent, group and session follow. A line with no closing
    // parenthesis is refused.
    auto entry = parse_process_stat("4242 (a) (b c)) S 7 4242 4242 0 -1 4194560 ...");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->pid, 4242);
    EXPECT_EQ(entry->state, 'S');
    EXPECT_EQ(entry->parent, 7);
    EXPECT_EQ(entry->group, 4242);
    EXPECT_EQ(entry->session, 4242);
    EXPECT_FALSE(parse_process_stat("4242 (no end S 1 2 3"));
}

TEST(ProcessTreeMembersTest, DescendantsAndOrphansOfTheSessionOrGroup) {
    const pid_t root = 100;
    // pid, parent, group, session
    std::vector<ProcessEntry> table = {
        {1, 0, 1, 1, 'S'},         {100, 50, 100, 100, 'S'},  // the root
        {101, 100, 100, 100, 'S'},                            // child
        {102, 101, 102, 102, 'S'},                            // grandchild in a session of its own
        {103, 102, 103, 103, 'S'},                            // its child
        {104, 1, 100, 100, 'S'},                              // orphan still in root's group and session
        {105, 1, 105, 100, 'S'},                              // orphan in root's session, own group
        {106, 1, 106, 106, 'S'},                              // orphan that left everything: out of reach
        {107, 104, 107, 107, 'S'},                            // child of an orphan
        {200, 1, 200, 200, 'S'},                              // unrelated
        {201, 200, 200, 200, 'S'},
    };
    // 101, 102 and 103 follow from parent links, 104 and 105 from the root's group or session, and
    // 107 through its parent 104. The root itself is not in the answer.
    auto members = tree_members(root, table);
    // The order of the answer is not part of what is checked.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<pid_t>{101, 102, 103, 104, 105, 107}));
}

class KillTreeTest : public ::testing::Test {
protected:
    void kill_tree(ChildProcess& child) { runtime.block_on(kill_process_tree(child)); }
    Runtime runtime{2, 2};
    testing::TempFolder temp;
};

TEST_F(KillTreeTest, EndsChildGrandchildInOwnSessionAndCollectsTheExit) {
    std::string pid_file = temp / "family.json";
    SpawnOptions options;
    options.program = CORVANE_FAKE_ENGINE;
    options.args = {"acp"};
    options.stdin_stream = Stdio::pipe();
    options.stdout_stream = Stdio::null_device();
    options.stderr_stream = Stdio::null_device();
    options.environment = Environment::from_process();
    options.environment->set("FAKE_ENGINE_SCENARIO", "family,family-stubborn");
    options.environment->set("FAKE_ENGINE_PID_FILE", pid_file);
    auto child = spawn_process(options);
    ASSERT_TRUE(child) << child.error();
    auto family = testing::read_pid_file(pid_file);
    ASSERT_TRUE(family);
    for (pid_t pid : *family) ASSERT_TRUE(process_alive(pid)) << pid;

    kill_tree(*child);
    // The exit status is there without a wait of the test's own, so the kill has also collected
    // the child.
    ASSERT_TRUE(child->exit_status());
    EXPECT_EQ(child->exit_status()->signal, SIGKILL);
    for (pid_t pid : *family) EXPECT_TRUE(testing::process_ends(pid)) << pid;
}

// The shell leaves a sleeper in its session and exits; the sleeper is an orphan that only
// the session links lead to.
TEST_F(KillTreeTest, OrphanInTheSessionDiesUnlessTheExitWasCollected) {
    for (bool collected_first : {false, true}) {
        SpawnOptions options;
        options.program = "/bin/sh";
        // The sleeper's output goes to /dev/null because an inherited stdout would keep the pipe's
        // write end open, and the read loop below would see no end of file until the sleep is
        // over.
        options.args = {"-c", "sleep 300 >/dev/null 2>&1 & echo $!"};
        options.stdout_stream = Stdio::pipe();
        auto child = spawn_process(options);
        ASSERT_TRUE(child);
        std::string out;
        {
            UniqueFd stdout_pipe = child->take_stdout();
            char buffer[64];
            ssize_t n;
            while ((n = ::read(stdout_pipe.get(), buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(n));
        }
        pid_t sleeper = std::stoi(out);
        ASSERT_TRUE(testing::process_ends(child->pid()));  // a zombie: exited, not yet collected
        if (collected_first) {
            ASSERT_TRUE(child->try_wait());
        }
        kill_tree(*child);
        ASSERT_TRUE(child->exit_status());
        if (collected_first) {
            // After an earlier collection the sleeper must be left alone, so the test has to end
            // it itself.
            EXPECT_TRUE(process_alive(sleeper));
            ::kill(sleeper, SIGKILL);
        } else {
            EXPECT_TRUE(testing::process_ends(sleeper));
        }
    }
}

}  // namespace
}  // namespace corvane::platform
