// A headless host with a registered EngineHost, driven through the real dispatcher, and a
// project folder whose engine is a script the test writes or the fake engine.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_host.hpp"
#include "platform/runtime.hpp"
#include "platform/signals.hpp"
#include "support/recording_shell.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_folder.hpp"

namespace corvane::testing {

// One event as the page sees it.
struct Event {
    std::string engine_id;
    std::string kind;
    std::string data;
    bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{" << e.engine_id << ", " << e.kind << ", " << Json(e.data).dump() << "}";
}

class EngineHostFixture : public ::testing::Test {
protected:
    explicit EngineHostFixture(unsigned workers = 4) : runtime(workers, 4) {
        platform::ignore_sigpipe();
        app.states().manage<engine::EngineHost>();
        // Only the project folder may hold an engine: no installation of the machine counts.
        environment.set("HOME", temp / "home");
        environment.set("CORVANE_HOME", temp / "engine-home");
        environment.set("PYENV_ROOT", temp / "pyenv");
        environment.set("XDG_DATA_HOME", std::nullopt);
        std::filesystem::create_directories(project());
    }
    ~EngineHostFixture() override { runtime.block_on(engine::stop_engine(engines())); }

    engine::EngineHost& engines() { return app.states().get<engine::EngineHost>(); }
    std::string project() const { return temp / "project"; }
    std::string canonical_project() const { return std::filesystem::canonical(project()).string(); }

    // The project's first candidate, as a script.
    std::string engine_script(const std::string& body) { return temp.script("project/.venv/bin/corvane", body); }
#ifdef CORVANE_FAKE_ENGINE
    // The project's first candidate, as the fake engine.
    std::string fake_engine() {
        std::string link = temp / "project/.venv/bin/corvane";
        std::filesystem::create_directories(std::filesystem::path(link).parent_path());
        if (!std::filesystem::is_symlink(link)) std::filesystem::create_symlink(CORVANE_FAKE_ENGINE, link);
        return link;
    }
#endif

    Answer start(std::uint64_t channel = 1, Json args = Json::object()) {
        if (!args.contains("cwd")) args["cwd"] = project();
        args["events"] = {{"__corvaneChannel", channel}};
        return call(host, "engine_start", std::move(args), page);
    }
    Answer write(const std::string& id, const std::string& message) {
        return call(host, "engine_write", {{"engineId", id}, {"message", message}}, page);
    }
    Answer stop(const std::string& id) { return call(host, "engine_stop", {{"engineId", id}}, page); }

    std::shared_ptr<RecordingChannel> channel(std::uint64_t id = 1) { return page->recorded(id); }

    static std::vector<Event> parse_events(const std::vector<std::string>& messages) {
        std::vector<Event> events;
        for (const auto& text : messages) {
            auto json = Json::parse(text);
            events.push_back({json["engineId"], json["kind"], json["data"]});
        }
        return events;
    }
    // Waits until `count` events of `kind` arrived on the channel; all its events.
    std::vector<Event> events_until(const std::string& kind, std::size_t count = 1, std::uint64_t id = 1) {
        channel(id)->wait_until([&](const std::vector<std::string>& messages) {
            std::size_t seen = 0;
            for (const auto& event : parse_events(messages)) seen += event.kind == kind;
            return seen >= count;
        });
        return parse_events(channel(id)->messages());
    }
    std::vector<Event> events_until_exit(std::uint64_t id = 1) { return events_until("exit", 1, id); }

    static bool is_ok(const Answer& answer) { return answer.ok && answer.value.is_null(); }

    TempFolder temp;
    ScopedEnvironment environment;
    RecordingApp app;
    platform::Runtime runtime;
    command::Host host{app, runtime, nullptr};
    std::shared_ptr<RecordingPage> page = std::make_shared<RecordingPage>();
};

}  // namespace corvane::testing
