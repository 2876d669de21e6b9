// Looking at processes from the outside, through /proc, for tests that check what runs.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {

// Running (or stopped): present in /proc and neither a zombie nor dead.
inline bool process_alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;  // the process went between the open and the read
    }
    auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return false;
    char state = text[close + 2];
    return state != 'Z' && state != 'X';
}

// Waits until the process no longer runs; false if it still runs after the bound (which
// only turns a hang into a failure).
inline bool process_ends(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(30)) {
    auto give_up = std::chrono::steady_clock::now() + bound;
    while (process_alive(pid)) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The fake engine's FAKE_ENGINE_PID_FILE, once written: the pids it names, in the order
// engine, child, grandchild, daemon.
inline std::optional<std::vector<pid_t>> read_pid_file(const std::string& path,
                                                       std::chrono::seconds bound = std::chrono::seconds(30)) {
    auto give_up = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < give_up) {
        std::ifstream in(path);
        if (in) {
            auto pids = nlohmann::json::parse(in, nullptr, false);
            if (pids.is_object()) {
                std::vector<pid_t> found;
                for (const char* key : {"engine", "child", "grandchild", "daemon"}) {
                    if (pids.contains(key)) found.push_back(pids[key].get<pid_t>());
                }
                return found;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

}  // namespace corvane::testing
