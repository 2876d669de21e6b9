// How a dashboard's end is told to the user: "exit code: 2", or on POSIX the signal that
// ended it, "signal: 9 (SIGKILL)".
#pragma once

#include <string>

#include "common/paths.hpp"
#include "platform/exit_status.hpp"

namespace corvane::dashboard {

// Windows exit codes are 32-bit; one whose top bit is set (an NTSTATUS such as
// 0xc0000005) reads better in lower-case hexadecimal with "0x".
std::string exit_status_text(const platform::ExitStatus& status, platform::PathStyle style);

}  // namespace corvane::dashboard
