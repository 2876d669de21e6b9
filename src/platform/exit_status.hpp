// How a child process ended.
#pragma once

namespace corvane::platform {

struct ExitStatus {
    int code = 0;    // the exit code, when the process exited (on Windows: every end has one)
    int signal = 0;  // the signal that ended it, or 0 when it exited (always 0 on Windows)

    bool exited() const { return signal == 0; }
    bool success() const { return signal == 0 && code == 0; }
};

}  // namespace corvane::platform
