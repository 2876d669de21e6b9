// The restart's second half: a new instance of this program.
#pragma once

namespace corvane::desktop {

// Starts a new instance of this program (resolved at start-up) on its own: in a session of
// its own on POSIX, outside any job of the host's on Windows. A failure goes to standard error.
void relaunch_self();

}  // namespace corvane::desktop
