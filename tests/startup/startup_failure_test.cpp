// Every start-up failure ends the client with exit code 101 and its one line on standard
// error, whatever step fails. The client runs without a display, so a start that gets past
// every earlier step ends at the display; the steps after it run on a virtual display.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ClientRun {
    // A run that never started because the pipe failed also keeps -1, with signal 0, so it cannot
    // pass for the expected 101.
    int exit_code = -1;  // -1: ended by a signal
    int signal = 0;
    std::string stderr_text;
};

struct Condition {
    std::vector<std::string> environment;  // added to the client's
    rlim_t address_space = RLIM_INFINITY;
};

// Runs the client once to its end and collects its exit and everything it wrote to standard error.
// Its environment is the test's own without the display variables, followed by the condition's
// entries.
ClientRun run_client(const Condition& condition) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        // A display can therefore reach the client only through the condition, even when the tests
        // run inside a desktop session.
        if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=")) continue;
        variables.emplace_back(variable);
    }
    variables.insert(variables.end(), condition.environment.begin(), condition.environment.end());
    std::vector<char*> envp;
    // These pointers lead into the strings of variables, which must not change or grow from here
    // until execve.
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[0]);
        // After dup2 the client holds the pipe only as its standard error, so the reader sees the
        // end once that is closed.
        close(pipe_ends[1]);
        if (condition.address_space != RLIM_INFINITY) {
            // Set in the child only, so the test process keeps its own limit. The soft and hard
            // values are equal, so an unprivileged client cannot raise it again.
            rlimit limit{condition.address_space, condition.address_space};
            setrlimit(RLIMIT_AS, &limit);
        }
        char* argv[] = {const_cast<char*>(CORVANE_CLIENT), nullptr};
        execve(CORVANE_CLIENT, argv, envp.data());
        // Reached only if execve failed. _exit skips the exit handlers and buffered output copied
        // from the test process, and 127 differs from the expected 101.
        _exit(127);
    }
    // While the parent held a write end, the read loop below would never see the end of the
    // stream.
    close(pipe_ends[1]);
    ClientRun run;
    char buffer[4096];
    // Reads to the end before waiting: a client that filled the pipe would block on its write, and
    // waiting first would then never finish.
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) run.stderr_text.append(buffer, got);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

// A virtual display for the steps after opening one, ended with the test.
class VirtualDisplay {
public:
    // Starts Xvfb and lets it pick a free display number, which it writes with a line feed to
    // descriptor 3 when it is ready. "99" becomes the name ":99"; if Xvfb cannot be started, the
    // name stays empty and the test checks for that.
    VirtualDisplay() {
        int ends[2];
        if (pipe(ends) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ends[1], 3);
            // If the read end was itself 3, dup2 has already replaced it, and closing it would
            // close the descriptor Xvfb is to write to.
            if (ends[0] != 3) close(ends[0]);
            // -noreset keeps the server from resetting when its last client leaves, as happens
            // between the runs of the client.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        char buffer[32];
        std::string number;
        // One read may bring only part of the number, so this goes on until the line feed or the
        // end of the stream.
        for (ssize_t got; number.find('\n') == std::string::npos && (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
            number.append(buffer, got);
        }
        close(ends[0]);
        if (!number.empty()) name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay() {
        // pid_ stays -1 when the pipe or the fork failed, and kill with -1 would signal every
        // process it may reach. The wait leaves no zombie behind.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

const std::string thread_faults = std::string("LD_PRELOAD=") + CORVANE_THREAD_FAULTS;

struct Case {
    const char* step;
    Condition condition;
    const char* stderr_text;
};

TEST(StartupFailure, EveryFailedStepEndsWithCode101AndItsText) {
    // The thread numbers count from the context thread as 1, so 2 is the next thread made and 11
    // the tenth after it. The preloaded library answers EAGAIN, which is error 11 on Linux and
    // gives the "Resource temporarily unavailable" texts. The last case needs no variable, as
    // run_client has already removed the display.
    const Case cases[] = {
        {"the context thread cannot be created",
         {{thread_faults, "CORVANE_FAULT_THREAD=1"}},
         "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)\n"},
        {"building the context throws",
         {{thread_faults, "CORVANE_FAULT_THREAD_MEMORY=1"}},
         "the generated application context failed during creation: std::bad_alloc\n"},
        {"the run time's first thread cannot be created",
         {{thread_faults, "CORVANE_FAULT_THREAD=2"}},
         "Unable to start Corvane: cannot start the async run time: Resource temporarily unavailable\n"},
        {"a later thread of the run time cannot be created",
         {{thread_faults, "CORVANE_FAULT_THREAD=11"}},
         "Unable to start Corvane: cannot start the async run time: Resource temporarily unavailable\n"},
        {"no display", {}, "Unable to start Corvane: cannot open display: (DISPLAY is not set)\n"},
    };
    for (const auto& c : cases) {
        const ClientRun run = run_client(c.condition);
        EXPECT_EQ(run.signal, 0) << c.step << ": " << strsignal(run.signal) << "\n" << run.stderr_text;
        EXPECT_EQ(run.exit_code, 101) << c.step << "\n" << run.stderr_text;
        // Compares the whole text, so an extra warning on standard error fails the case too.
        EXPECT_EQ(run.stderr_text, c.stderr_text) << c.step;
    }
}

TEST(StartupFailure, AMemoryLimitTooSmallForTheWebViewIsToldBeforeTheWindowIsBuilt) {
    // Declared first, so it is destroyed last and the display outlives every run below.
    const VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    char home[] = "/tmp/corvane-startup-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    const std::string home_variable = std::string("HOME=") + home;
    for (const rlim_t gib : {1, 2, 4}) {
        // Shifting by 30 turns GiB into bytes, and rlim_t is wide enough for 4 GiB. The text below
        // shifts by 10 for MiB: 2 becomes 2048, and all three limits lie under 8192.
        const ClientRun run = run_client({{"DISPLAY=" + display.name(), home_variable, "NO_AT_BRIDGE=1"}, gib << 30});
        EXPECT_EQ(run.signal, 0) << gib << " GiB: " << strsignal(run.signal) << "\n" << run.stderr_text;
        EXPECT_EQ(run.exit_code, 101) << gib << " GiB\n" << run.stderr_text;
        EXPECT_EQ(run.stderr_text, "Failed to setup app: the address-space limit of " + std::to_string(gib << 10) +
                                       " MiB is below the 8192 MiB the web view needs\n");
    }
    std::filesystem::remove_all(home);
}

}  // namespace
