// What the host and the tree guard program (tree_guard/tree_guard.cpp) agree on.
//
// The host starts `corvane-tree-guard LIFE PROGRAM ARGV0 [ARG...]` in place of the program,
// with the program's standard streams, working folder and environment, and two more
// descriptors. The guard becomes a child subreaper, starts the program as its only child
// and reports the start, later the program's exit. From then on every process of the
// program's tree stays below the guard, whatever it does (double forks and setsid
// included). The guard ends the whole tree when its lifeline reaches end of file, which
// happens when the host closes its end or dies in any way, and when the guard is asked to
// end (SIGTERM, SIGINT, SIGHUP, or the host's death as its parent-death signal); LIFE
// changes when that is (see the words below). Every other catchable signal is ignored, so
// only SIGKILL, SIGSTOP or a real fault keep the guard from its work; the host, a child
// subreaper itself, takes over the tree then. The guard exits once its tree is empty, with
// the exit status of the program.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::platform::tree_guard {

inline constexpr const char* PROGRAM_NAME = "corvane-tree-guard";

// The tree's life, the guard's first argument.
// Ended when the host lets go of it (or dies).
inline constexpr const char* LIFE_WITH_HOST = "with-host";
// As above, and also as soon as the program itself exits: nothing of it outlives it.
inline constexpr const char* LIFE_WITH_PROGRAM = "with-program";
// Never ended by the guard unless asked by a signal: it may outlive the host; the guard
// only keeps its orphans from becoming the host's and collects them.
inline constexpr const char* LIFE_OUTLIVES_HOST = "outlives-host";

// The read end of the lifeline pipe; the host holds the only write end and never writes.
inline constexpr int LIFELINE_FD = 3;
// The write end of the report pipe: the guard writes `started` (or `failed` and exits),
// then `exited` once the program has ended; the pipe ends when the guard does.
inline constexpr int REPORT_FD = 4;
// The first descriptor that the two above can never overwrite while they are put in place.
inline constexpr int FIRST_FREE_FD = 5;

struct Report {
    enum Kind : std::int32_t { started = 1, failed = 2, exited = 3 };
    std::int32_t kind = 0;
    // started: the program's pid; failed: the errno of the start; exited: its wait status
    std::int32_t value = 0;
};

}  // namespace corvane::platform::tree_guard

namespace corvane::platform {

// The tree guard program: beside the host's executable, or, installed, in
// ../libexec/corvane-desktop from its folder. Looked up once.
const std::string& tree_guard_program();

}  // namespace corvane::platform
