#include "platform/child_process.hpp"

#include <asio/experimental/as_tuple.hpp>

#include "platform/os_error.hpp"
#include "platform/windows/handle_wait.hpp"
#include "platform/windows/last_error.hpp"

namespace corvane::platform {

namespace {

// How often a wait for the last process of a job looks again: the system tells the end of
// a job's last process only through a completion port, which one wait does not warrant.
constexpr std::chrono::milliseconds TREE_LOOK_INTERVAL{10};

}  // namespace

// Ends the job once the program's process is signalled. The wait holds copies of both
// handles, so it does not depend on the child that set it up.
struct ChildProcess::ProgramEndWatch {
    UniqueHandle job;
    UniqueHandle process;
    HANDLE wait = nullptr;

    static void CALLBACK program_ended(void* context, BOOLEAN /*timed_out*/) {
        auto* watch = static_cast<ProgramEndWatch*>(context);
        ::TerminateJobObject(watch->job.get(), 1);
    }
};

void ChildProcess::WatchEnd::operator()(ProgramEndWatch* watch) const {
    // Waits for a callback that is running, so the handles outlive it.
    if (watch->wait) ::UnregisterWaitEx(watch->wait, INVALID_HANDLE_VALUE);
    delete watch;
}

ChildProcess::ChildProcess(JobProcess process, ChildEnding ending) : process_(std::move(process)), ending_(ending) {
    if (!ending_.ends_with_program || !valid()) return;
    std::unique_ptr<ProgramEndWatch, WatchEnd> watch(new ProgramEndWatch);
    watch->job = duplicate_handle(process_.job(), JOB_OBJECT_TERMINATE);
    watch->process = duplicate_handle(process_.process(), SYNCHRONIZE);
    if (watch->job && watch->process &&
        ::RegisterWaitForSingleObject(&watch->wait, watch->process.get(), &ProgramEndWatch::program_ended, watch.get(),
                                      INFINITE, WT_EXECUTEONLYONCE)) {
        program_end_ = std::move(watch);
    } else {
        // Without the watch the tree ends when the host lets go of it, as a tree that ends
        // with the host does.
        watch->wait = nullptr;
    }
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        release();
        process_ = std::move(other.process_);
        ending_ = other.ending_;
        program_end_ = std::move(other.program_end_);
        status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
    if (valid() && !tree_ended()) {
        if (ending_.guarded) {
            if (!ending_.outlives_host) end_tree();
        } else if (ending_.end_on_release && !try_wait()) {
            (void)terminate();
        }
    }
    program_end_.reset();
    process_ = JobProcess();
    status_.reset();
}

Result<EndNotice> ChildProcess::end_notice() const {
    if (!valid()) return fail(os_error_text(ERROR_INVALID_HANDLE));
    EndNotice copy = duplicate_handle(process_.process(), SYNCHRONIZE);
    if (!copy) return last_error();
    return copy;
}

bool ChildProcess::tree_ended() const {
    if (!valid()) return true;
    if (!status_ && ::WaitForSingleObject(process_.process(), 0) != WAIT_OBJECT_0) return false;
    return process_.tree_empty();
}

std::optional<ExitStatus> ChildProcess::try_wait() {
    if (status_ || !valid()) return status_;
    // An exit code of 259 (STILL_ACTIVE) is told apart from a running process by the handle.
    if (::WaitForSingleObject(process_.process(), 0) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_.process(), &code)) return std::nullopt;
    status_ = ExitStatus{static_cast<int>(code), 0};
    return status_;
}

asio::awaitable<Result<ExitStatus>> ChildProcess::wait() {
    for (;;) {
        if (auto status = try_wait()) co_return *status;
        if (!valid()) co_return fail(os_error_text(ERROR_INVALID_HANDLE));
        if (!co_await handle_signalled(process_.process())) co_return fail(os_error_text(ERROR_OPERATION_ABORTED));
        if (::WaitForSingleObject(process_.process(), 0) == WAIT_FAILED) co_return last_error();
    }
}

asio::awaitable<bool> ChildProcess::wait_for_tree_end(std::chrono::milliseconds limit) {
    if (!valid()) co_return true;
    const auto give_up = std::chrono::steady_clock::now() + limit;
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer pause(executor);
    for (;;) {
        (void)try_wait();
        if (tree_ended()) co_return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) co_return false;
        if (!status_) {
            (void)co_await handle_signalled(process_.process(), left);
            continue;
        }
        pause.expires_after(std::min(left, TREE_LOOK_INTERVAL));
        auto [error] = co_await pause.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        if (error) co_return tree_ended();
    }
}

Result<void> ChildProcess::terminate() {
    if (!valid() || tree_ended()) return {};
    if (ending_.guarded) {
        end_tree();
        return {};
    }
    if (try_wait()) return {};
    if (!::TerminateProcess(process_.process(), 1) && !try_wait()) return last_error();
    return {};
}

void ChildProcess::end_tree() {
    if (process_.job()) ::TerminateJobObject(process_.job(), 1);
}

}  // namespace corvane::platform
