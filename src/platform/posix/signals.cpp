/*
 * Ignores SIGPIPE process-wide, so writing to a pipe without readers fails with EPIPE.
 */
#include "platform/signals.hpp"

#include <csignal>

namespace corvane::platform {

void ignore_sigpipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace corvane::platform
