#include "release/release_status.hpp"

#include <algorithm>
#include <array>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "command/command_args.hpp"
#include "common/async_lock.hpp"
#include "common/strict_json.hpp"
#include "common/utf8.hpp"
#include "context/app_identity.hpp"
#include "platform/canonical_path.hpp"
#include "platform/os_error.hpp"
#include "platform/own_executable.hpp"
#include "platform/pipe_stream.hpp"
#include "platform/process_spawn.hpp"
#include "platform/process_tree.hpp"
#include "release/engine_command.hpp"

namespace corvane::release {

namespace {

using asio::experimental::as_tuple;
using command::Json;

constexpr std::size_t READ_CHUNK = 65536;

constexpr std::size_t MEBIBYTE = std::size_t{1024} * 1024;

std::string mebibytes(std::size_t bytes) {
    if (bytes % MEBIBYTE == 0) return std::to_string(bytes / MEBIBYTE) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Reads a pipe to its end. More than `cap` bytes fail with `overflow_text`; without one,
// the bytes past the cap are read and dropped: an engine that logs heavily on standard
// error is read for as long as it writes, never cut off with a closed pipe.
asio::awaitable<Result<std::string>> read_to_end(platform::PipeStream& stream, std::size_t cap,
                                                 std::optional<std::string> overflow_text) {
    std::string bytes;
    std::array<char, READ_CHUNK> buffer;
    for (;;) {
        auto [error, count] = co_await stream.async_read_some(asio::buffer(buffer), as_tuple(asio::use_awaitable));
        if (count > cap - bytes.size() && overflow_text) co_return fail(std::move(*overflow_text));
        bytes.append(buffer.data(), std::min(count, cap - bytes.size()));
        if (error == asio::error::eof) co_return bytes;
        if (error) co_return fail(platform::os_error_text(error.value()));
    }
}

asio::awaitable<Result<platform::ExitStatus>> wait_for_exit(platform::ChildProcess& child) {
    co_return co_await child.wait();
}

// A task's result as co_spawn needs it: default-constructible (empty only if it threw).
template <class T>
using Part = std::optional<Result<T>>;

template <class T>
asio::awaitable<Part<T>> part(asio::awaitable<Result<T>> task) {
    co_return co_await std::move(task);
}

// Lets the group go on while every part succeeds; the first failure cancels the others.
struct CancelOnFailure {
    template <class T>
    asio::cancellation_type_t operator()(const std::exception_ptr& error, const Part<T>& result) const {
        return error || !result || !*result ? asio::cancellation_type::all : asio::cancellation_type::none;
    }
};

// A part that threw (out of memory, say) fails the check instead of the task.
Failure thrown(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return fail(std::string("The release check failed: ") + caught.what());
    } catch (...) {
        return fail("The release check failed.");
    }
}

struct Finished {
    std::string out;
    std::string err;
    platform::ExitStatus status;
};

// Both pipes to their ends and the exit, concurrently. The failure that came first wins.
asio::awaitable<Result<Finished>> collect(platform::ChildProcess& child, std::size_t cap) {
    auto executor = co_await asio::this_coro::executor;
    platform::PipeStream out = platform::open_pipe_stream(executor, child.take_stdout());
    platform::PipeStream err = platform::open_pipe_stream(executor, child.take_stderr());
    // Named, not temporaries of the await expression below (GCC 12 can destroy those twice).
    std::optional<std::string> out_overflow = output_cap_text(cap);
    std::optional<std::string> err_overflow;  // the surplus of standard error is dropped
    auto [order, out_error, out_bytes, err_error, err_bytes, wait_error, status] =
        co_await asio::experimental::make_parallel_group(
            asio::co_spawn(executor, part(read_to_end(out, cap, std::move(out_overflow))),
                           asio::experimental::deferred),
            asio::co_spawn(executor, part(read_to_end(err, cap, std::move(err_overflow))),
                           asio::experimental::deferred),
            asio::co_spawn(executor, part(wait_for_exit(child)), asio::experimental::deferred))
            .async_wait(CancelOnFailure{}, asio::use_awaitable);
    for (std::size_t index : order) {
        const std::exception_ptr& error = index == 0 ? out_error : index == 1 ? err_error : wait_error;
        if (error) co_return thrown(error);
        if (index == 0 && !*out_bytes) co_return out_bytes->failure();
        if (index == 1 && !*err_bytes) co_return err_bytes->failure();
        if (index == 2 && !*status) co_return status->failure();
    }
    co_return Finished{std::move(**out_bytes), std::move(**err_bytes), **status};
}

// The finished run, or the time-out; a run that completes as the deadline falls due counts.
asio::awaitable<Result<Finished>> collect_within(platform::ChildProcess& child,
                                                 const command::EngineToolLimits& limits) {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer deadline(executor, limits.release_status_timeout);
    auto [order, collect_error, finished, timer_error] =
        co_await asio::experimental::make_parallel_group(
            asio::co_spawn(executor, part(collect(child, limits.release_output_cap)), asio::experimental::deferred),
            deadline.async_wait(asio::experimental::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    if (collect_error) co_return thrown(collect_error);
    if (*finished || order[0] == 0) co_return std::move(*finished);
    co_return fail(std::string(RELEASE_CHECK_TIMED_OUT_TEXT));
}

// One run at a time for each engine: a check that comes while an earlier run for the same
// engine is still alive waits until that run and its whole tree have ended, then starts
// its own. Checks of an engine that never finishes cannot pile up processes this way.
class RunsByEngine {
public:
    class Turn {
    public:
        Turn(RunsByEngine* owner, std::string engine, std::shared_ptr<platform::AsyncLock> lock,
             platform::AsyncLock::Guard guard)
            : owner_(owner), engine_(std::move(engine)), lock_(std::move(lock)), guard_(std::move(guard)) {}
        Turn(Turn&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              engine_(std::move(other.engine_)),
              lock_(std::move(other.lock_)),
              guard_(std::move(other.guard_)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (!owner_) return;
            guard_.release();
            std::lock_guard hold(owner_->mutex_);
            // Only the table and this turn hold it: nobody waits, so the entry goes.
            if (lock_.use_count() == 2) owner_->locks_.erase(engine_);
        }

    private:
        RunsByEngine* owner_;
        std::string engine_;
        std::shared_ptr<platform::AsyncLock> lock_;
        platform::AsyncLock::Guard guard_;
    };

    asio::awaitable<Turn> take(const std::string& engine) {
        std::shared_ptr<platform::AsyncLock> lock;
        {
            std::lock_guard hold(mutex_);
            auto& slot = locks_[engine];
            if (!slot) slot = std::make_shared<platform::AsyncLock>();
            lock = slot;
        }
        auto guard = co_await lock->lock();
        co_return Turn(this, engine, std::move(lock), std::move(guard));
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<platform::AsyncLock>> locks_;
};

RunsByEngine& runs_by_engine() {
    static auto* runs = new RunsByEngine;  // never destroyed: tasks may outlive main
    return *runs;
}

}  // namespace

std::vector<std::string> release_status_args(std::string_view own_executable, std::uint64_t pid, bool force) {
    std::vector<std::string> args{"release",
                                  "status",
                                  "--json",
                                  "--client",
                                  std::string(CLIENT_KIND),
                                  "--client-version",
                                  std::string(context::version),
                                  "--pid",
                                  std::to_string(pid),
                                  "--location",
                                  platform::utf8_lossy(own_executable)};
    if (force) args.emplace_back("--force");
    return args;
}

std::string output_cap_text(std::size_t cap) {
    return std::string(RELEASE_STATUS_JSON_PREFIX) + "the engine printed more than " + mebibytes(cap);
}

asio::awaitable<Result<command::Json>> release_status(const std::string& executable, const std::string& cwd, bool force,
                                                      const command::EngineToolLimits& limits) {
    auto engine = platform::canonical_path(executable);
    if (!engine) co_return engine.failure();
    auto workspace = platform::canonical_path(cwd);
    if (!workspace) co_return workspace.failure();
    const std::string& own = platform::own_executable();
    if (own.empty()) co_return fail(platform::own_executable_unknown_text());

    EngineCommand command = engine_command(*engine);
    command.cwd = *workspace;
    for (auto& arg : release_status_args(own, platform::own_process_id(), force))
        command.args.push_back(std::move(arg));
    command.stdin_stream = platform::Stdio::null_device();
    // The engine's whole tree ends at the time-out and with the client, daemons included.
    command.guard_tree = true;
    auto turn = co_await runs_by_engine().take(*engine);
    auto child = platform::spawn_process(command);
    if (!child) co_return child.failure();

    // On a strand of its own: on the run time's several workers, the parts' ends could finish
    // a group, and the pipes and the timer with it, while the thread that began the group still
    // told the other parts to stop.
    auto finished = co_await asio::co_spawn(asio::make_strand(co_await asio::this_coro::executor),
                                            collect_within(*child, limits), asio::use_awaitable);
    // However the check ended, nothing of the run outlives it, and the next run for this
    // engine starts only after it.
    co_await platform::kill_process_tree(*child);
    if (!finished) co_return finished.failure();
    if (!finished->status.success()) co_return fail(platform::utf8_lossy(finished->err));
    auto value = platform::parse_json_strictly(finished->out);
    if (!value) co_return fail(std::string(RELEASE_STATUS_JSON_PREFIX) + value.error());
    co_return std::move(*value);
}

asio::awaitable<Result<command::Json>> release_status_command(command::Host& host, command::Invocation& call) {
    auto args =
        command::read_args(call, command::TextArg{"executable"}, command::TextArg{"cwd"}, command::BoolArg{"force"});
    if (!args) co_return args.failure();
    const auto& [executable, cwd, force] = *args;
    co_return co_await release_status(executable, cwd, force, host.engine_tools);
}

}  // namespace corvane::release
