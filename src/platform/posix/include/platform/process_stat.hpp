// Reading the process table through /proc/PID/stat. Plain C++ without the run time, so
// the tree guard program uses it too.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

namespace corvane::platform {

// One line of /proc/PID/stat, the fields the tree walks need.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
    char state = '?';
};

// Parses the text of /proc/PID/stat (the command name may hold spaces and parentheses).
std::optional<ProcessEntry> parse_process_stat(std::string_view text);

// The entry of one process; nothing when it is gone (or unreadable).
std::optional<ProcessEntry> read_process(pid_t pid);

// A snapshot of every process that could be read.
std::vector<ProcessEntry> process_table();

// Stopped, traced, a zombie or dead.
inline bool is_stopped(char state) { return state == 'T' || state == 't' || state == 'Z' || state == 'X'; }

}  // namespace corvane::platform
