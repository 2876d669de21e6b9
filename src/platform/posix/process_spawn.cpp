#include "platform/process_spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/child_registry.hpp"
#include "platform/current_folder.hpp"
#include "platform/os_error.hpp"
#include "platform/own_executable.hpp"
#include "platform/pidfd.hpp"
#include "platform/process_tree.hpp"
#include "platform/tree_freeze.hpp"
#include "platform/tree_guard_protocol.hpp"

extern char** environ;

namespace corvane::platform {

namespace {

// What execvp searches when PATH is not set.
constexpr std::string_view default_search_path = "/bin:/usr/bin";

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Result<std::string> absolute(const std::string& path) {
    if (path.starts_with('/')) return path;
    auto joined = current_folder();
    if (!joined) return joined;
    if (!joined->ends_with('/')) *joined += '/';
    return *joined + path;
}

// Moves a descriptor above every slot the child gets (its three streams and the tree
// guard's two descriptors), so that putting one in place can never overwrite the source
// of another.
Result<UniqueFd> above_child_slots(UniqueFd fd) {
    if (fd.get() >= tree_guard::FIRST_FREE_FD) return fd;
    int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, tree_guard::FIRST_FREE_FD);
    if (moved < 0) return fail(os_error_text(errno));
    return UniqueFd(moved);
}

// A pipe whose ends are both above the child's slots.
Result<std::pair<UniqueFd, UniqueFd>> slot_safe_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) < 0) return fail(os_error_text(errno));
    auto read_end = above_child_slots(UniqueFd(ends[0]));
    auto write_end = above_child_slots(UniqueFd(ends[1]));
    if (!read_end) return read_end.failure();
    if (!write_end) return write_end.failure();
    return std::pair{std::move(*read_end), std::move(*write_end)};
}

class FileActions {
public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// One standard stream, set up: the host's end (for a pipe) and the descriptor the child
// gets in its place (closed in the host once the child has started).
struct PreparedStream {
    UniqueFd host_end;
    UniqueFd child_end;
};

Result<PreparedStream> prepare_stream(const Stdio& stdio, int target, posix_spawn_file_actions_t* actions) {
    PreparedStream prepared;
    int rc = 0;
    switch (stdio.kind) {
        case Stdio::Kind::inherit: return prepared;
        case Stdio::Kind::null_device:
            rc = ::posix_spawn_file_actions_addopen(actions, target, "/dev/null",
                                                    target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
            if (rc != 0) return fail(os_error_text(rc));
            return prepared;
        case Stdio::Kind::pipe: {
            auto ends = slot_safe_pipe();
            if (!ends) return ends.failure();
            auto& [read_end, write_end] = *ends;
            if (target == STDIN_FILENO) {
                prepared.host_end = std::move(write_end);
                prepared.child_end = std::move(read_end);
            } else {
                prepared.host_end = std::move(read_end);
                prepared.child_end = std::move(write_end);
            }
            break;
        }
        case Stdio::Kind::descriptor: {
            int copy = ::fcntl(stdio.fd, F_DUPFD_CLOEXEC, tree_guard::FIRST_FREE_FD);
            if (copy < 0) return fail(os_error_text(errno));
            prepared.child_end = UniqueFd(copy);
            break;
        }
    }
    rc = ::posix_spawn_file_actions_adddup2(actions, prepared.child_end.get(), target);
    if (rc != 0) return fail(os_error_text(rc));
    return prepared;
}

// The host's side of a guarded start: the lifeline it keeps and the report it reads.
struct GuardPipes {
    UniqueFd lifeline_host;   // write end, kept by the ChildProcess
    UniqueFd lifeline_guard;  // read end, the guard's LIFELINE_FD
    UniqueFd report_host;     // read end
    UniqueFd report_guard;    // write end, the guard's REPORT_FD
};

Result<GuardPipes> guard_pipes() {
    auto lifeline = slot_safe_pipe();
    if (!lifeline) return lifeline.failure();
    auto report = slot_safe_pipe();
    if (!report) return report.failure();
    return GuardPipes{std::move(lifeline->second), std::move(lifeline->first), std::move(report->first),
                      std::move(report->second)};
}

// How long a guard may take to report the program's start. It only bounds a guard that
// was stopped before it could report (by the program, say); a guard that runs reports at
// once.
constexpr int guard_start_limit_ms = 5000;

// The guard's start report; a guard that ended without one counts as failed with no code,
// one that gave none in time as `silent`.
std::optional<tree_guard::Report> read_report(int fd) {
    tree_guard::Report report;
    char* bytes = reinterpret_cast<char*>(&report);
    std::size_t done = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(guard_start_limit_ms);
    while (done < sizeof report) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        int polled = ::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) return std::nullopt;
        ssize_t got = ::read(fd, bytes + done, sizeof report - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return tree_guard::Report{tree_guard::Report::failed, 0};
        done += static_cast<std::size_t>(got);
    }
    return report;
}

const char* life_word(TreeLife life) {
    switch (life) {
        case TreeLife::with_program: return tree_guard::LIFE_WITH_PROGRAM;
        case TreeLife::outlives_host: return tree_guard::LIFE_OUTLIVES_HOST;
        case TreeLife::with_host: break;
    }
    return tree_guard::LIFE_WITH_HOST;
}

std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

namespace {

// Where the guard is looked for: beside the host (a build folder), then where the install
// puts it.
struct GuardPlaces {
    std::string beside;
    std::string installed;
};

const GuardPlaces& tree_guard_places() {
    static const GuardPlaces places = [] {
        std::string executable = own_executable();
        if (executable.empty()) {
            if (char* resolved = ::realpath("/proc/self/exe", nullptr)) {
                executable = resolved;
                std::free(resolved);
            }
        }
        std::string folder = folder_of(executable);
        return GuardPlaces{folder + "/" + tree_guard::PROGRAM_NAME,
                           folder + "/../libexec/corvane-desktop/" + tree_guard::PROGRAM_NAME};
    }();
    return places;
}

}  // namespace

const std::string& tree_guard_program() {
    const auto& places = tree_guard_places();
    return !is_executable_file(places.beside) && is_executable_file(places.installed) ? places.installed
                                                                                      : places.beside;
}

Result<std::string> resolve_program(const std::string& program, bool search_path,
                                    const std::optional<std::string>& path_variable) {
    if (program.empty()) return fail(os_error_text(ENOENT));
    if (!search_path || program.find('/') != std::string::npos) return absolute(program);
    std::string_view entries = path_variable ? std::string_view(*path_variable) : default_search_path;
    for (;;) {
        auto colon = entries.find(':');
        std::string candidate(entries.substr(0, colon));
        if (candidate.empty()) candidate = program;
        else candidate.append("/").append(program);
        if (is_executable_file(candidate)) return absolute(candidate);
        if (colon == std::string_view::npos) break;
        entries.remove_prefix(colon + 1);
    }
    return fail(os_error_text(ENOENT));
}

namespace {

// The program's path, resolved as the child's PATH says; the system reads C strings, so a
// NUL byte (that would cut a text short and name something else) is refused first.
Result<std::string> program_to_run(const SpawnOptions& options) {
    bool cut_short = holds_nul(options.program) || (options.cwd && holds_nul(*options.cwd));
    for (const auto& arg : options.args) cut_short = cut_short || holds_nul(arg);
    if (cut_short) return fail(os_error_text(EINVAL));

    std::optional<std::string> path_variable;
    if (options.environment) {
        path_variable = options.environment->get("PATH");
    } else if (const char* path = std::getenv("PATH")) {
        path_variable = std::string(path);
    }
    return resolve_program(options.program, options.search_path, path_variable);
}

// Under the guard the guard runs, and is told the program's path and argv[0].
std::vector<char*> spawn_argv(const SpawnOptions& options, const std::string& executed, const std::string& program) {
    std::vector<char*> argv;
    if (options.guard_tree) {
        argv.push_back(const_cast<char*>(executed.c_str()));
        argv.push_back(const_cast<char*>(life_word(options.tree_life)));
        argv.push_back(const_cast<char*>(program.c_str()));
    }
    argv.push_back(const_cast<char*>(options.program.c_str()));
    for (const auto& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The child's descriptors: its three streams, its folder, the guard's two pipes, and
// nothing else of the host.
Result<void> add_descriptor_actions(posix_spawn_file_actions_t* actions, const SpawnOptions& options,
                                    PreparedStream (&streams)[3], GuardPipes& guard) {
    const Stdio* wanted[3] = {&options.stdin_stream, &options.stdout_stream, &options.stderr_stream};
    for (int target = 0; target < 3; ++target) {
        auto prepared = prepare_stream(*wanted[target], target, actions);
        if (!prepared) return prepared.failure();
        streams[target] = std::move(*prepared);
    }
    if (options.cwd) {
        if (int rc = ::posix_spawn_file_actions_addchdir_np(actions, options.cwd->c_str()); rc != 0) {
            return fail(os_error_text(rc));
        }
    }
    if (options.guard_tree) {
        auto pipes = guard_pipes();
        if (!pipes) return pipes.failure();
        guard = std::move(*pipes);
        for (auto [source, target] : {std::pair{guard.lifeline_guard.get(), tree_guard::LIFELINE_FD},
                                      std::pair{guard.report_guard.get(), tree_guard::REPORT_FD}}) {
            if (int rc = ::posix_spawn_file_actions_adddup2(actions, source, target); rc != 0) {
                return fail(os_error_text(rc));
            }
        }
    }
    const int first_closed = options.guard_tree ? tree_guard::FIRST_FREE_FD : STDERR_FILENO + 1;
    if (int rc = ::posix_spawn_file_actions_addclosefrom_np(actions, first_closed); rc != 0) {
        return fail(os_error_text(rc));
    }
    return {};
}

// A session of its own, default signal dispositions and an empty signal mask.
void set_fresh_start(posix_spawnattr_t* attributes) {
    sigset_t all_signals;
    sigset_t no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    ::posix_spawnattr_setsigdefault(attributes, &all_signals);
    ::posix_spawnattr_setsigmask(attributes, &no_signals);
    ::posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// A started guard: waits for its report of the program's start and answers the child, or
// why the program did not start.
Result<ChildProcess> finish_guarded(const SpawnOptions& options, const std::string& program, pid_t pid, int pidfd,
                                    PreparedStream (&streams)[3], GuardPipes& guard) {
    // Only the guard may hold its ends now, so the report pipe ends when the guard does.
    guard.lifeline_guard.reset();
    guard.report_guard.reset();
    auto answered = read_report(guard.report_host.get());
    if (!answered) {
        // Stopped before it could report: its tree is below it, and ends here with it.
        end_tree_now(pid, pidfd);
    }
    auto report = answered.value_or(tree_guard::Report{tree_guard::Report::failed, 0});
    const int report_fd = guard.report_host.get();
    const bool outlives = options.tree_life == TreeLife::outlives_host;
    ChildProcess child(pid, UniqueFd(pidfd), std::move(streams[0].host_end), std::move(streams[1].host_end),
                       std::move(streams[2].host_end), options.end_on_release,
                       GuardLink{std::move(guard.lifeline_host), std::move(guard.report_host), outlives});
    children::watch_guard(pid, child.pidfd(), !outlives);
    if (report.kind == tree_guard::Report::started) {
        // The program's exit is read when it comes, never waited for on a thread.
        ::fcntl(report_fd, F_SETFL, ::fcntl(report_fd, F_GETFL) | O_NONBLOCK);
        return child;
    }
    // The guard has nothing left to guard and exits; letting go of the child collects it.
    if (report.value != 0) return fail(os_error_text(report.value));
    if (!answered) return fail("Cannot run " + program + ": the process guard did not answer");
    return fail("Cannot run " + program + ": the process guard ended before starting it");
}

}  // namespace

Result<ChildProcess> spawn_process(const SpawnOptions& options) {
    auto program = program_to_run(options);
    if (!program) return program.failure();

    const std::string& executed = options.guard_tree ? tree_guard_program() : *program;
    // Checked first, so that what fails later is the program's own start.
    if (options.guard_tree && ::access(executed.c_str(), X_OK) != 0) {
        const int code = errno;
        const auto& places = tree_guard_places();
        return fail("Cannot run " + std::string(tree_guard::PROGRAM_NAME) + ", looked for at " + places.beside +
                    " and " + places.installed + ": " + os_error_text(code));
    }
    std::vector<char*> argv = spawn_argv(options, executed, *program);
    std::vector<std::string> env_entries;
    std::vector<char*> envp;
    if (options.environment) {
        for (const auto& [name, value] : options.environment->entries()) {
            env_entries.push_back(name);
            env_entries.back().append("=").append(value);
        }
        for (auto& entry : env_entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
    }

    FileActions actions;
    PreparedStream streams[3];
    GuardPipes guard;
    if (auto added = add_descriptor_actions(actions.get(), options, streams, guard); !added) return added.failure();
    SpawnAttributes attributes;
    set_fresh_start(attributes.get());

    pid_t pid = -1;
    {
        // Known from its first moment: a sweep for orphans never takes it for one.
        auto no_sweep = children::starting();
        int rc = ::posix_spawn(&pid, executed.c_str(), actions.get(), attributes.get(), argv.data(),
                               options.environment ? envp.data() : environ);
        if (rc != 0) return fail(os_error_text(rc));
        children::note_started(pid);
    }

    int pidfd = ::pidfd_open(pid, 0);
    if (pidfd < 0) {
        // Without a pidfd the child cannot be watched; end it rather than lose it. Its pid
        // cannot have been reused: nobody else waits for it.
        int error = errno;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        children::note_collected(pid);
        return fail(os_error_text(error));
    }
    if (!options.guard_tree) {
        return ChildProcess(pid, UniqueFd(pidfd), std::move(streams[0].host_end), std::move(streams[1].host_end),
                            std::move(streams[2].host_end), options.end_on_release);
    }
    return finish_guarded(options, *program, pid, pidfd, streams, guard);
}

}  // namespace corvane::platform
