// Figures for the engine relay and engine_write, each against a baseline that does the
// least work the same bytes need. Printed, never asserted.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/acp_message_check.hpp"
#include "engine/engine_commands.hpp"
#include "engine/engine_host.hpp"
#include "platform/process_spawn.hpp"
#include "platform/runtime.hpp"
#include "platform/signals.hpp"

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts events and wakes the waiter at the exit event.
class CountingChannel final : public command::Channel {
public:
    Result<void> send(std::string json_text) override {
        std::lock_guard lock(mutex_);
        ++events_;
        // The kind comes before the data: only the head needs looking at.
        if (std::string_view(json_text).substr(0, 48).find("\"kind\":\"exit\"") != std::string_view::npos) {
            exited_ = true;
            done_.notify_all();
        }
        return {};
    }
    std::size_t wait_for_exit() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return exited_; });
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t events_ = 0;
    bool exited_ = false;
};

struct Bench {
    std::filesystem::path folder;
    platform::Runtime runtime{4, 4};
    engine::EngineHost engines;

    Bench() {
        char pattern[] = "/tmp/corvane-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    ~Bench() {
        runtime.block_on(engine::stop_engine(engines));
        std::filesystem::remove_all(folder);
    }

    std::string script(const std::string& name, const std::string& body) {
        auto path = folder / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    // The engine id, or nothing when the start failed.
    std::optional<std::string> start(const std::string& executable, std::shared_ptr<command::Channel> events) {
        return runtime.block_on([&]() -> asio::awaitable<std::optional<std::string>> {
            auto launch = co_await engine::engine_start(engines, runtime, executable, folder.string(), events);
            if (!launch) {
                std::fprintf(stderr, "start failed: %s\n", launch.error().c_str());
                co_return std::nullopt;
            }
            co_return (*launch)["engineId"].get<std::string>();
        }());
    }
};

// Reads the program's stdout through an 8 KiB buffer, doing nothing with the bytes.
double baseline_pipe_seconds(const std::string& program) {
    platform::SpawnOptions options;
    options.program = program;
    options.stdout_stream = platform::Stdio::pipe();
    auto start = Clock::now();
    auto child = platform::spawn_process(options);
    if (!child) return 0;
    auto out = child->take_stdout();
    char buffer[8192];
    while (::read(out.get(), buffer, sizeof buffer) > 0) {
    }
    return seconds_since(start);
}

void relay_figure(Bench& bench, const std::string& name, std::size_t line_bytes, std::size_t lines) {
    auto data = bench.folder / (name + ".txt");
    {
        std::string line(line_bytes - 1, 'x');
        line += '\n';
        std::ofstream out(data, std::ios::binary);
        for (std::size_t i = 0; i < lines; ++i) out << line;
    }
    std::string engine = bench.script(name + "-engine", "exec cat '" + data.string() + "'");
    const double megabytes = double(line_bytes * lines) / 1e6;

    double best_relay = 1e9, best_baseline = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto channel = std::make_shared<CountingChannel>();
        auto start = Clock::now();
        if (!bench.start(engine, channel)) return;
        std::size_t events = channel->wait_for_exit();
        best_relay = std::min(best_relay, seconds_since(start));
        bench.runtime.block_on(engine::stop_engine(bench.engines));
        if (events != lines + 1) std::fprintf(stderr, "%s: %zu events for %zu lines\n", name.c_str(), events, lines);
        best_baseline = std::min(best_baseline, baseline_pipe_seconds(engine));
    }
    std::printf("%s: %.0f lines/s\n", name.c_str(), double(lines) / best_relay);
    std::printf("%s: %.1f MB/s\n", name.c_str(), megabytes / best_relay);
    std::printf("%s baseline: %.1f MB/s\n", name.c_str(), megabytes / best_baseline);
    std::printf("%s ratio: %.2f\n", name.c_str(), best_relay / best_baseline);
}

void write_figure(Bench& bench) {
    const std::string name = "engine_write_16MiB";
    std::string message(engine::MAX_ACP_MESSAGE_BYTES, 'a');
    message.front() = '"';
    message.back() = '"';

    auto channel = std::make_shared<CountingChannel>();
    auto id = bench.start(bench.script("sink", "exec cat >/dev/null"), channel);
    if (!id) return;

    double best_write = 1e9;
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        bool ok = bench.runtime.block_on([&]() -> asio::awaitable<bool> {
            auto written = co_await engine::engine_write(bench.engines, *id, message);
            if (!written) std::fprintf(stderr, "write failed: %s\n", written.error().c_str());
            co_return written.ok();
        }());
        if (!ok) return;
        best_write = std::min(best_write, seconds_since(start));
    }

    // The checks alone, to show what the hand-over adds; on a worker, as engine_write runs.
    double best_checks = 1e9;
    for (int round = 0; round < 5; ++round) {
        best_checks = std::min(best_checks, bench.runtime.block_on([&]() -> asio::awaitable<double> {
            auto start = Clock::now();
            (void)engine::check_acp_message(message);
            co_return seconds_since(start);
        }()));
    }

    std::string copy(message.size() + 1, '\0');
    double best_baseline = 1e9;
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        const void* line_feed = std::memchr(message.data(), '\n', message.size());
        std::memcpy(copy.data(), message.data(), message.size());
        copy.back() = line_feed ? 'x' : '\n';
        best_baseline = std::min(best_baseline, seconds_since(start));
    }
    std::printf("%s: %.2f ms\n", name.c_str(), best_write * 1e3);
    std::printf("%s checks: %.2f ms\n", name.c_str(), best_checks * 1e3);
    std::printf("%s baseline: %.2f ms\n", name.c_str(), best_baseline * 1e3);
    std::printf("%s ratio: %.1f\n", name.c_str(), best_write / best_baseline);
}

}  // namespace

int main() {
    platform::ignore_sigpipe();
    Bench bench;
    relay_figure(bench, "relay_100B", 100, 200'000);
    relay_figure(bench, "relay_64KiB", 65'536, 500);
    write_figure(bench);
}
