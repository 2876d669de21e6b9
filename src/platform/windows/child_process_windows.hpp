// The Windows backend's child process (platform/child_process.hpp, which alone includes
// this): its job (see platform/windows/job_process.hpp), which holds the whole tree, and the
// host's ends of its pipes. There are no zombies to collect: the exit code is read from the
// process handle once it is signalled.
//
// A guarded child's job ends the tree when the host lets go of it or exits, however it
// exits (kill-on-close), unless the tree may outlive the host; an unguarded child's job
// ends the tree only when asked (kill_process_tree). A child whose tree ends with its
// program has the job ended as soon as the program's process has, by a wait of the
// system's thread pool.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include "common/result.hpp"
#include "platform/exit_status.hpp"
#include "platform/pipe_stream.hpp"
#include "platform/windows/job_process.hpp"

namespace corvane::platform {

using ProcessId = DWORD;

// A handle that is signalled once the child's program has ended.
using EndNotice = UniqueHandle;

// How a child's tree ends (besides kill_process_tree), decided at its start. The Windows
// backend's own: its spawn_process makes a ChildProcess of a JobProcess and this.
struct ChildEnding {
    bool end_on_release = true;      // letting go of an unguarded child ends its program
    bool guarded = false;            // letting go of it ends the whole tree...
    bool outlives_host = false;      // ...unless the tree may outlive the host
    bool ends_with_program = false;  // the tree ends as soon as the program has
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(JobProcess process, ChildEnding ending);
    ChildProcess(ChildProcess&& other) noexcept = default;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool valid() const { return process_.process() != nullptr; }
    ProcessId pid() const { return process_.pid(); }
    bool guarded() const { return ending_.guarded; }

    // A handle of its own, signalled once the program has ended.
    Result<EndNotice> end_notice() const;

    PipeEnd take_stdin() { return process_.take_stdin(); }
    PipeEnd take_stdout() { return process_.take_stdout(); }
    PipeEnd take_stderr() { return process_.take_stderr(); }

    void set_end_on_release(bool end) { ending_.end_on_release = end; }
    bool end_on_release() const { return ending_.end_on_release; }

    const std::optional<ExitStatus>& exit_status() const { return status_; }
    // Whether nothing of the tree is left: the program has ended, and no process of its job.
    bool tree_ended() const;

    // The exit status if the program has ended, without waiting.
    std::optional<ExitStatus> try_wait();
    // Suspends the calling task (never its thread) until the program ends. Cancellable.
    asio::awaitable<Result<ExitStatus>> wait();
    // Suspends the calling task until the tree has ended, at most `limit`; answers whether it has.
    asio::awaitable<bool> wait_for_tree_end(std::chrono::milliseconds limit);

    // Ends the whole tree (a guarded child) or the program alone; already ended counts as done.
    Result<void> terminate();
    // Ends every process of the tree at once, without waiting.
    void end_tree();

private:
    struct ProgramEndWatch;
    struct WatchEnd {
        void operator()(ProgramEndWatch* watch) const;
    };

    void release();

    JobProcess process_;
    ChildEnding ending_;
    std::unique_ptr<ProgramEndWatch, WatchEnd> program_end_;
    std::optional<ExitStatus> status_;
};

static_assert(ChildProcessContract<ChildProcess, ProcessId, EndNotice>);

}  // namespace corvane::platform
