#include "platform/process_spawn.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/pidfd.hpp"
#include "platform/runtime.hpp"
#include "platform/signals.hpp"
#include "support/temp_folder.hpp"

namespace corvane::platform {
namespace {

std::string read_all(UniqueFd fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the process behind a pidfd still runs, without waiting for it.
bool running(int pidfd) {
    pollfd ready{pidfd, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 0;
}

// Blocks until the process ends (the bound only turns a hang into a failure).
bool ended(int pidfd) {
    pollfd ready{pidfd, POLLIN, 0};
    return ::poll(&ready, 1, 30'000) == 1;
}

class SpawnTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ignore_sigpipe(); }

    // Runs `options` with stdout piped; answers what it printed and its exit status.
    std::pair<std::string, ExitStatus> run(SpawnOptions options) {
        options.stdout_stream = Stdio::pipe();
        auto child = spawn_process(options);
        EXPECT_TRUE(child) << (child ? "" : child.error());
        if (!child) return {};
        std::string out = read_all(child->take_stdout());
        auto status = wait_for(*child);
        EXPECT_TRUE(status);
        return {out, status.value_or(ExitStatus{-1, -1})};
    }

    std::optional<ExitStatus> wait_for(ChildProcess& child) {
        return runtime.block_on([&]() -> asio::awaitable<std::optional<ExitStatus>> {
            auto status = co_await child.wait();
            if (!status) co_return std::nullopt;
            co_return *status;
        }());
    }

    SpawnOptions shell(std::string command) {
        SpawnOptions options;
        options.program = "/bin/sh";
        options.args = {"-c", std::move(command)};
        return options;
    }

    Runtime runtime{2, 2};
    testing::TempFolder temp;
};

// Under the tree guard (the guard runs the program) as without it.
constexpr bool guard_modes[] = {false, true};

TEST_F(SpawnTest, StartFailuresAnswerTheSystemText) {
    std::string text_file = temp.write("plain", "just text\n", 0755);
    std::string not_executable = temp.write("noexec", "#!/bin/sh\n", 0644);
    struct Case {
        std::string program;
        std::optional<std::string> cwd;
        std::string text;
    } cases[] = {
        {text_file, std::nullopt, "Exec format error (os error 8)"},
        {not_executable, std::nullopt, "Permission denied (os error 13)"},
        {temp / "missing", std::nullopt, "No such file or directory (os error 2)"},
        {"/bin/true", text_file, "Not a directory (os error 20)"},
        {"/bin/true", temp / "missing", "No such file or directory (os error 2)"},
    };
    for (bool guarded : guard_modes) {
        for (const auto& c : cases) {
            SpawnOptions options;
            options.program = c.program;
            options.cwd = c.cwd;
            options.guard_tree = guarded;
            auto child = spawn_process(options);
            ASSERT_FALSE(child) << c.program << " guarded=" << guarded;
            EXPECT_EQ(child.error(), c.text) << c.program << " guarded=" << guarded;
        }
    }
}

TEST_F(SpawnTest, ChildStartsCleanInItsOwnSession) {
    // A descriptor the host leaks without close-on-exec must still not reach the child.
    int leaked[2];
    ASSERT_EQ(::pipe(leaked), 0);
    for (bool guarded : guard_modes) {
        SCOPED_TRACE(guarded ? "guarded" : "plain");
        // The masks are read by the shell itself: a command it forks may look while the
        // shell still blocks every signal around that fork.
        auto options = shell(
            "echo $$; cut -d' ' -f6 /proc/$$/stat; "
            "while read -r line; do case $line in SigBlk*|SigIgn*) echo \"$line\";; esac; done < /proc/$$/status; "
            "ls /proc/$$/fd");
        options.guard_tree = guarded;
        auto [out, status] = run(options);
        EXPECT_TRUE(status.success());
        std::istringstream lines(out);
        std::string pid, session, blocked, ignored, fds;
        for (auto* line : {&pid, &session, &blocked, &ignored}) std::getline(lines, *line);
        // The descriptors come one per line: a pipeline in the shell would show its own pipe
        // to `ls` for as long as the shell has not closed it yet.
        for (std::string fd; std::getline(lines, fd);) fds += fd + " ";
        EXPECT_EQ(session, pid);
        EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
        // SIGPIPE, ignored in the host, is back to default, and so is every other signal a
        // program may use. glibc's own two (32 and 33) are left out: what the child has of
        // them is the C library's and the run time's (a sanitizer's takes one of them).
        ASSERT_TRUE(ignored.starts_with("SigIgn:\t")) << ignored;
        const auto glibc_own = (std::uint64_t{1} << 31) | (std::uint64_t{1} << 32);
        EXPECT_EQ(std::stoull(ignored.substr(8), nullptr, 16) & ~glibc_own, 0u) << ignored;
        EXPECT_EQ(fds, "0 1 2 ");
    }
    ::close(leaked[0]);
    ::close(leaked[1]);
}

TEST_F(SpawnTest, StreamsEnvironmentAndFolder) {
    std::string log = temp / "run.log";
    { std::ofstream(log) << "before\n"; }
    UniqueFd log_fd(::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    auto options = shell("cat; echo \"A=$A B=${B-unset}\"; pwd; echo to-log >&2");
    options.stdin_stream = Stdio::null_device();
    options.stderr_stream = Stdio::descriptor(log_fd.get());
    auto env = Environment::from_process();
    env.set("A", "set");
    env.set("B", "gone");
    env.unset("B");
    options.environment = env;
    options.cwd = temp.path().string();
    std::string logged = "before\n";
    for (bool guarded : guard_modes) {
        options.guard_tree = guarded;
        auto [out, status] = run(options);
        EXPECT_EQ(out, "A=set B=unset\n" + temp.path().string() + "\n") << "guarded=" << guarded;
        logged += "to-log\n";
        EXPECT_EQ(read_file(log), logged) << "guarded=" << guarded;
    }
}

TEST_F(SpawnTest, BareNameSearchesPathOnlyWhenAsked) {
    SpawnOptions options;
    options.program = "sh";
    options.args = {"-c", "exit 7"};
    auto unsearched = spawn_process(options);
    ASSERT_FALSE(unsearched);
    EXPECT_EQ(unsearched.error(), "No such file or directory (os error 2)");

    options.search_path = true;
    auto [out, status] = run(options);
    EXPECT_EQ(status.code, 7);

    options.environment = Environment{{"PATH", temp.path().string()}};
    auto not_on_path = spawn_process(options);
    ASSERT_FALSE(not_on_path);
    EXPECT_EQ(not_on_path.error(), "No such file or directory (os error 2)");
}

TEST_F(SpawnTest, RelativeProgramIsTheHostsFileNotTheWorkingFolders) {
    temp.script("here/tool", "echo host-folder");
    temp.script("there/here/tool", "echo working-folder");
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(temp.path().c_str()), 0);
    SpawnOptions options;
    options.program = "here/tool";
    options.cwd = temp / "there";
    auto [out, status] = run(options);
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
    EXPECT_EQ(out, "host-folder\n");
}

TEST_F(SpawnTest, ExitStatusCodeAndSignal) {
    for (bool guarded : guard_modes) {
        SCOPED_TRACE(guarded ? "guarded" : "plain");
        auto exits = shell("exit 3");
        exits.guard_tree = guarded;
        EXPECT_EQ(run(exits).second.code, 3);
        auto killed_by_signal = shell("kill -TERM $$");
        killed_by_signal.guard_tree = guarded;
        auto killed = run(killed_by_signal).second;
        EXPECT_FALSE(killed.exited());
        EXPECT_EQ(killed.signal, SIGTERM);
    }
}

TEST_F(SpawnTest, ReleaseEndsTheProcessUnlessSwitchedOff) {
    for (bool end_on_release : {true, false}) {
        auto options = shell("exec sleep 300");
        options.end_on_release = end_on_release;
        auto child = spawn_process(options);
        ASSERT_TRUE(child);
        UniqueFd watch(::pidfd_open(child->pid(), 0));
        pid_t pid = child->pid();
        *child = ChildProcess();
        if (end_on_release) {
            EXPECT_TRUE(ended(watch.get()));
        } else {
            EXPECT_TRUE(running(watch.get()));
            ::pidfd_send_signal(watch.get(), SIGKILL, nullptr, 0);
            ASSERT_TRUE(ended(watch.get()));
        }
        // The detached waiter collects the exit: no zombie stays.
        std::string proc = "/proc/" + std::to_string(pid);
        for (int i = 0; i < 3000 && ::access(proc.c_str(), F_OK) == 0; ++i) ::usleep(1000);
        EXPECT_NE(::access(proc.c_str(), F_OK), 0) << "zombie left, end_on_release=" << end_on_release;
    }
}

TEST_F(SpawnTest, WaitAfterCollectionAnswersTheSameStatus) {
    auto child = spawn_process(shell("exit 5"));
    ASSERT_TRUE(child);
    EXPECT_EQ(wait_for(*child)->code, 5);
    EXPECT_EQ(wait_for(*child)->code, 5);
    EXPECT_TRUE(child->terminate());
}

}  // namespace
}  // namespace corvane::platform
