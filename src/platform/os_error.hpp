// The system's error text, the one form every host failure uses for an OS error.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// "{message} (os error {code})", the message in English whatever the locale
// (glibc's strerrordesc_np; strerror is translated once GTK has called setlocale). On
// Windows the code is a Windows error code and the message the system's, without its line end.
// An unknown code gives "Unknown error {code} (os error {code})".
std::string os_error_text(int code);

// Whether `text` (an os_error_text) tells of a shortage of the host's own resources: too
// many open files, no process or thread to spare, no memory.
bool tells_resource_shortage(std::string_view text);

// The signal's short name without "SIG" ("KILL"), or null for an unknown signal and on
// Windows, where processes end by exit codes alone.
const char* signal_name(int signal);

}  // namespace corvane::platform
