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

#include "common/json_nesting.hpp"
#include "engine/acp_message_check.hpp"
#include "engine/engine_commands.hpp"
#include "engine/engine_host.hpp"
#include "engine/stdin_writer.hpp"
#include "platform/pipe_size.hpp"
#include "platform/process_spawn.hpp"
#include "platform/runtime.hpp"
#include "platform/signals.hpp"

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Counts events, notes when the first one came and wakes the waiter at the exit event.
// As cheap per event as the page's channel (one lock), so that it measures the relay.
class CountingChannel final : public command::Channel {
public:
    Result<void> send(std::string json_text) override {
        std::lock_guard lock(mutex_);
        if (events_++ == 0) first_ = Clock::now();
        // The exit event is the one that ends in its fixed text; only then is the kind read.
        if (json_text.ends_with(EXIT_TAIL) && json_text.find("\"kind\":\"exit\"") != std::string::npos) {
            exited_ = true;
            done_.notify_all();
        }
        return {};
    }
    // The events sent, and the seconds from the first one to the exit event.
    std::pair<std::size_t, double> wait_for_exit() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return exited_; });
        return {events_, seconds_since(first_)};
    }

private:
    static constexpr std::string_view EXIT_TAIL = "reconnect your chat.\"}";
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t events_ = 0;
    Clock::time_point first_;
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

// Reads the program's stdout through an 8 KiB buffer, doing nothing with the bytes; the
// seconds from the first read to the end, as the relay is timed from its first event.
double baseline_pipe_seconds(const std::string& program) {
    platform::SpawnOptions options;
    options.program = program;
    options.stdout_stream = platform::Stdio::pipe();
    auto child = platform::spawn_process(options);
    if (!child) return 0;
    auto out = child->take_stdout();
    char buffer[8192];
    if (::read(out.get(), buffer, sizeof buffer) <= 0) return 0;
    auto start = Clock::now();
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
    for (int round = 0; round < 5; ++round) {
        // Timed from the first event: the engine's start is no part of the relay.
        auto channel = std::make_shared<CountingChannel>();
        if (!bench.start(engine, channel)) return;
        auto [events, relay_seconds] = channel->wait_for_exit();
        best_relay = std::min(best_relay, relay_seconds);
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
    // Made as the bridge makes a large message: with room for the check to read it in place.
    std::string message;
    message.reserve(engine::MAX_ACP_MESSAGE_BYTES + platform::JSON_READ_PADDING);
    message.assign(engine::MAX_ACP_MESSAGE_BYTES, 'a');
    message.front() = '"';
    message.back() = '"';

    auto channel = std::make_shared<CountingChannel>();
    auto id = bench.start(bench.script("sink", "exec cat >/dev/null"), channel);
    if (!id) return;

    double best_write = 1e9;
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        bool ok = bench.runtime.block_on([&]() -> asio::awaitable<bool> {
            auto written = co_await engine::engine_write(bench.engines, *id, message, message.capacity());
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
            (void)engine::check_acp_message(message, message.capacity());
            co_return seconds_since(start);
        }()));
    }

    // The pipe alone: the same bytes written straight to the same reader through a pipe of
    // the engine's input size, with blocking writes of the same pieces; as in the call, the
    // clock stops once the last full piece is in the pipe.
    double best_pipe = 1e9;
    {
        platform::SpawnOptions options;
        options.program = bench.script("pipe-sink", "exec cat >/dev/null");
        options.stdin_stream = platform::Stdio::pipe();
        auto sink = platform::spawn_process(options);
        if (!sink) return;
        auto pipe = sink->take_stdin();
        platform::enlarge_pipe(pipe.get(),
                               std::min(platform::largest_pipe_buffer(), engine::StdinWriter::PIPE_BUFFER_BYTES));
        for (int round = 0; round < 5; ++round) {
            auto start = Clock::now();
            for (std::size_t done = 0; done < message.size();) {
                std::size_t piece = std::min(message.size() - done, engine::StdinWriter::MAX_HAND_OVER_BYTES);
                ssize_t count = ::write(pipe.get(), message.data() + done, piece);
                if (count <= 0) return;
                done += static_cast<std::size_t>(count);
            }
            best_pipe = std::min(best_pipe, seconds_since(start));
            if (::write(pipe.get(), "\n", 1) != 1) return;
        }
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
    std::printf("%s pipe: %.2f ms\n", name.c_str(), best_pipe * 1e3);
    std::printf("%s baseline: %.2f ms\n", name.c_str(), best_baseline * 1e3);
    std::printf("%s ratio: %.1f\n", name.c_str(), best_write / best_baseline);
}

}  // namespace

// With an argument, only the figures whose names begin with it (for profiling one).
int main(int argc, char** argv) {
    platform::ignore_sigpipe();
    const std::string_view only = argc > 1 ? argv[1] : "";
    auto wanted = [&](std::string_view name) { return name.starts_with(only); };
    Bench bench;
    if (wanted("relay_100B")) relay_figure(bench, "relay_100B", 100, 200'000);
    if (wanted("relay_64KiB")) relay_figure(bench, "relay_64KiB", 65'536, 500);
    if (wanted("engine_write_16MiB")) write_figure(bench);
}
