// What the host knows of its children, and its part as their subreaper.
//
// The host is a child subreaper: a process of a guarded tree whose guard has died (killed,
// say, by the tree itself) comes back to the host instead of running on under init. Such an
// orphan is found among the host's children as one the host did not start and that is
// outside the host's session (no process of a guarded tree can be in it: each tree starts
// in a session of its own, and a session cannot be joined), and is ended with its own tree
// and collected through a pidfd. Children that GLib and WebKit start stay in the host's
// session and are left alone; every child the host starts itself is known until collected.
#pragma once

#include <sys/types.h>

#include <asio.hpp>
#include <chrono>
#include <mutex>

namespace corvane::platform::children {

// Makes the host a child subreaper and starts the thread that sweeps orphans whenever a
// guard ends. Call once, early; without it orphans go to init as usual.
void become_subreaper();

// Held while a child is started and noted, so a sweep never takes it for an orphan.
[[nodiscard]] std::unique_lock<std::mutex> starting();
// A child the host started (while `starting` is held), and its end once collected.
void note_started(pid_t pid);
void note_collected(pid_t pid);

// A guard to watch (its pidfd is duplicated) once the host is a subreaper; `ends_with_host`
// when its tree must end before the host exits (see end_trees_of_host).
void watch_guard(pid_t guard, int pidfd, bool ends_with_host);

// Ends and collects every orphan that came to the host, with whatever it started.
void sweep_orphans();
// The same on a thread of its own, the calling task suspended until it is done.
asio::awaitable<void> sweep_orphans_now();

// At the host's exit: asks every guard whose tree ends with the host to end it, waits for
// them up to `limit`, ends what is left itself, then sweeps. Waits on the calling thread.
void end_trees_of_host(std::chrono::milliseconds limit);

}  // namespace corvane::platform::children
