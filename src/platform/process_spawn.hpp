// Starting child processes. Every child inherits nothing of the host but the three standard
// streams it is given. POSIX: it starts in a session of its own (so its whole tree can be
// found and ended), with default signal dispositions and an empty signal mask. Windows: it
// starts in a job of its own, without a console window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "platform/child_process.hpp"
#include "platform/environment.hpp"

namespace corvane::platform {

// One standard stream of a child.
struct Stdio {
    enum class Kind { inherit, null_device, pipe, descriptor };
    Kind kind = Kind::inherit;
    int fd = -1;  // for `descriptor`: an open descriptor that the caller keeps owning

    static Stdio inherit() { return {Kind::inherit, -1}; }
    static Stdio null_device() { return {Kind::null_device, -1}; }
    static Stdio pipe() { return {Kind::pipe, -1}; }
    // An open descriptor, such as a log file opened for appending.
    static Stdio descriptor(int fd) { return {Kind::descriptor, fd}; }
};

// When a guarded child's tree ends, besides when the host ends it or lets go of it.
enum class TreeLife {
    with_host,      // when the host lets go of it, ends it, or exits (however it exits)
    with_program,   // as with_host, and as soon as the program itself exits
    outlives_host,  // never ended by letting go or by the host's exit: it may outlive the host
};

struct SpawnOptions {
    // The program's path. A relative path names a file relative to the host's current
    // folder, whatever `cwd` is: the file that was tested is the file that runs.
    std::string program;
    std::vector<std::string> args;   // after the program; argv[0] is `program`
    std::optional<std::string> cwd;  // the child's working folder; the host's when absent
    // The child's whole environment; the host's own when absent.
    std::optional<Environment> environment;
    // Only when set: a program name without a slash is looked up in the PATH of the child's
    // environment, the first executable regular file winning.
    bool search_path = false;
    Stdio stdin_stream = Stdio::inherit();
    Stdio stdout_stream = Stdio::inherit();
    Stdio stderr_stream = Stdio::inherit();
    // Kill the process (alone) when its ChildProcess is let go before its exit was collected.
    bool end_on_release = true;
    // Run the program under the tree guard: no process of its tree outlives the host, and
    // ending the child (terminate, kill_process_tree, letting it go) ends the whole tree,
    // daemons that left its session included. The program's start failures answer the
    // same texts as without the guard.
    bool guard_tree = false;
    TreeLife tree_life = TreeLife::with_host;
};

// Starts the program. A failure (a missing file, no permission, an exec format error, a
// working folder that is no folder) answers the system's error text at once.
Result<ChildProcess> spawn_process(const SpawnOptions& options);

// The program that `spawn_process` would run: `program` made absolute against the host's
// current folder, after the PATH lookup when `search_path` asks for one (on Windows the
// name as given, then with ".exe").
Result<std::string> resolve_program(const std::string& program, bool search_path,
                                    const std::optional<std::string>& path_variable);

}  // namespace corvane::platform
