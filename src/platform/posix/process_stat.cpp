/*
 * Reads process records from /proc. process_table passes each numeric directory name to
 * read_process, which reads that process's stat file and hands the text to parse_process_stat.
 * Nothing is cached, so each record shows its process at the moment it was read.
 */
#include "platform/process_stat.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace corvane::platform {

std::optional<ProcessEntry> parse_process_stat(std::string_view text) {
    // "pid (comm) state ppid pgrp session ..."; comm ends at the last ')'.
    auto close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    ProcessEntry entry;
    auto parse_int = [](std::string_view& rest, pid_t& out) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), out);
        if (error != std::errc()) return false;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        return true;
    };
    // For "7 (a) b) S 1 7 9" the head is "7 (a) b", giving pid 7; the rest gives state S, parent
    // 1, group 7, session 9.
    std::string_view head = text.substr(0, close);
    if (!parse_int(head, entry.pid)) return std::nullopt;
    std::string_view rest = text.substr(close + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    entry.state = rest.front();
    rest.remove_prefix(1);
    if (!parse_int(rest, entry.parent) || !parse_int(rest, entry.group) || !parse_int(rest, entry.session)) {
        return std::nullopt;
    }
    return entry;
}

std::optional<ProcessEntry> read_process(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The fields parsed stand at the front of the line, so a cut-off tail does no harm.
    char buffer[1024];
    ssize_t length;
    do {
        length = ::read(fd, buffer, sizeof buffer);
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0) return std::nullopt;
    return parse_process_stat(std::string_view(buffer, static_cast<std::size_t>(length)));
}

std::vector<ProcessEntry> process_table() {
    std::vector<ProcessEntry> table;
    DIR* proc = ::opendir("/proc");
    if (!proc) return table;
    while (dirent* entry = ::readdir(proc)) {
        int pid = 0;
        std::string_view name(entry->d_name);
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be a positive number: "self" fails to parse, and "12x" stops before
        // its end.
        if (error != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
        // A process may exit between the listing and this read; it is then left out.
        if (auto process = read_process(pid)) table.push_back(*process);
    }
    ::closedir(proc);
    return table;
}

}  // namespace corvane::platform
