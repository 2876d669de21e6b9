// The failure for the calling thread's last Windows error, in the form every host failure uses.
#pragma once

#include <windows.h>

#include "common/result.hpp"
#include "platform/os_error.hpp"

namespace corvane::platform {

inline Failure last_error() { return fail(os_error_text(static_cast<int>(::GetLastError()))); }

}  // namespace corvane::platform
