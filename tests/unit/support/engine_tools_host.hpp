// A headless host for the engine-tool commands: a recording shell, a run time, an empty
// EngineHost, private log and state folders, and the fake engine's start records.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command/host.hpp"
#include "engine/engine_host.hpp"
#include "platform/own_executable.hpp"
#include "platform/runtime.hpp"
#include "support/process_probe.hpp"
#include "support/recording_shell.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_folder.hpp"

namespace corvane::testing {

// Waits (bounded, never timed) until `done` holds; answers whether it did.
template <class Done>
bool eventually(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct EngineToolsHost {
    TempFolder folder;
    ScopedEnvironment env;
    RecordingApp app;
    platform::Runtime runtime;
    command::Host host{app, runtime, nullptr};
    std::vector<pid_t> started;  // processes a test leaves running, ended in the destructor

    EngineToolsHost() {
        platform::resolve_own_executable();
        // The fake engine behind a wrapper that notes its pid before anything can kill it.
        folder.script("bin/corvane",
                      "echo $$ >> \"" + pid_list() + "\"\nexec \"" + std::string(CORVANE_FAKE_ENGINE) + "\" \"$@\"");
        app.states().manage<engine::EngineHost>();
        env.set("XDG_STATE_HOME", folder / "state");
        env.set("FAKE_ENGINE_LOG", record_file());
        env.set("FAKE_ENGINE_MAX_LIFETIME_S", "60");
        env.set("FAKE_ENGINE_DASHBOARD_LIFETIME_S", "60");
        for (const char* name : {"FAKE_ENGINE_SCENARIO", "FAKE_ENGINE_RELEASE_MODE", "FAKE_ENGINE_UPDATE_EXIT",
                                 "FAKE_ENGINE_DASHBOARD_MODE", "CORVANE_DESKTOP"}) {
            env.unset(name);
        }
    }
    ~EngineToolsHost() {
        for (pid_t pid : started) ::kill(pid, SIGKILL);
        for (pid_t pid : engine_pids()) {
            // Only a pid that still names the fake engine: a pid can be reused once its process is gone.
            std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
            std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
            if (text.find("fake-engine") != std::string::npos) ::kill(pid, SIGKILL);
        }
    }

    // The wrapped fake engine; every process started from it is ended with the fixture.
    std::string engine() const { return folder / "bin/corvane"; }
    std::string pid_list() const { return folder / "engine-pids"; }
    std::vector<pid_t> engine_pids() const {
        std::vector<pid_t> pids;
        std::ifstream in(pid_list());
        for (pid_t pid; in >> pid;) pids.push_back(pid);
        return pids;
    }

    std::string record_file() const { return folder / "engine-record.jsonl"; }
    std::string log_folder() const { return folder / "state/ai.corvane.desktop/logs"; }

    // The fake engine's start records, oldest first.
    std::vector<Json> starts() const {
        std::vector<Json> out;
        std::ifstream in(record_file());
        for (std::string line; std::getline(in, line);) {
            auto record = Json::parse(line, nullptr, false);
            if (record.is_object() && record.value("event", "") == "start") out.push_back(record);
        }
        return out;
    }

    Answer call(const std::string& command, Json args) { return testing::call(host, command, std::move(args)); }
};

inline std::string fake_engine() { return CORVANE_FAKE_ENGINE; }

}  // namespace corvane::testing
