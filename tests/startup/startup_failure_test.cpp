// Every start-up failure ends the client with exit code 101 and its one line on standard
// error, whatever step fails. The client runs without a display, so a start that gets past
// every earlier step ends at the display.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ClientRun {
    int exit_code = -1;  // -1: ended by a signal
    int signal = 0;
    std::string stderr_text;
};

struct Condition {
    std::vector<std::string> environment;  // added to the client's
    rlim_t address_space = RLIM_INFINITY;
};

ClientRun run_client(const Condition& condition) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=")) continue;
        variables.emplace_back(variable);
    }
    variables.insert(variables.end(), condition.environment.begin(), condition.environment.end());
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        if (condition.address_space != RLIM_INFINITY) {
            rlimit limit{condition.address_space, condition.address_space};
            setrlimit(RLIMIT_AS, &limit);
        }
        char* argv[] = {const_cast<char*>(CORVANE_CLIENT), nullptr};
        execve(CORVANE_CLIENT, argv, envp.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    ClientRun run;
    char buffer[4096];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) run.stderr_text.append(buffer, got);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

const std::string thread_faults = std::string("LD_PRELOAD=") + CORVANE_THREAD_FAULTS;

struct Case {
    const char* step;
    Condition condition;
    const char* stderr_text;
};

TEST(StartupFailure, EveryFailedStepEndsWithCode101AndItsText) {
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
        EXPECT_EQ(run.stderr_text, c.stderr_text) << c.step;
    }
}

}  // namespace
