// Process-wide signal settings of the host.
#pragma once

namespace corvane::platform {

// A write to a pipe whose reader has gone must fail as a value (EPIPE), not end the host.
// Children get default dispositions again (see spawn_process).
void ignore_sigpipe();

}  // namespace corvane::platform
