// Windows: a child process started without a console window, with piped standard streams
// (or others of the caller's choosing),
// inside a Job Object of its own that ends its whole tree. The job is made kill-on-close
// unless asked not to be: when the host lets go of it, or the host itself is killed and the
// system closes its handles, every process of the tree ends; descendants join the job on their creation, so
// none can slip out (no process-tree walk, and no taskkill /T, which Wine lacks).
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "platform/environment.hpp"

namespace corvane::platform {

// The buffer every pipe of a child is made with, in each direction: what the pipe holds
// before a writer has to wait.
inline constexpr std::size_t CHILD_PIPE_BUFFER_BYTES = 64 * 1024;

// Closes a handle when its owner lets go of it.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void reset(HANDLE handle = nullptr) {
        if (handle_) ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// A handle of the host's own to the same object, with `access` (0: the same access as
// `handle`), inheritable by children or not. Empty on failure; GetLastError tells why.
UniqueHandle duplicate_handle(HANDLE handle, DWORD access, bool inheritable = false);

// One standard stream of a job's child.
struct JobStream {
    enum class Kind { pipe, null_device, handle, inherit };
    Kind kind = Kind::pipe;
    HANDLE handle = nullptr;  // for `handle`: an open handle that the caller keeps owning
};

struct JobProcessOptions {
    std::string program;             // the executable's path (UTF-8), never searched for
    std::vector<std::string> args;   // after the program
    std::optional<std::string> cwd;  // the child's working folder; the host's when absent
    // The child's whole environment; the host's own when absent.
    std::optional<Environment> environment{};
    JobStream stdin_stream{};
    JobStream stdout_stream{};
    JobStream stderr_stream{};
    // Whether the tree ends when the job is let go of, the host's own end included.
    bool kill_on_close = true;
};

class JobProcess {
public:
    // Starts the program suspended, puts it in its job, then lets it run, so that nothing it
    // starts can be born outside the job. Failure: the system's error text.
    static Result<JobProcess> start(const JobProcessOptions& options);

    DWORD pid() const { return pid_; }
    HANDLE process() const { return process_.get(); }
    HANDLE job() const { return job_.get(); }
    // The host's ends of the child's streams; empty once taken.
    UniqueHandle take_stdin() { return std::move(stdin_); }
    UniqueHandle take_stdout() { return std::move(stdout_); }
    UniqueHandle take_stderr() { return std::move(stderr_); }

    // Ends every process of the tree (exit code 1) and answers once none of them is left.
    // Ending a tree that has already ended is fine.
    void end_tree();
    // Whether no process of the tree is left; false while it cannot be told.
    bool tree_empty() const;

    // The child's exit code once it has ended.
    std::optional<DWORD> exit_code() const;

private:
    DWORD pid_ = 0;
    UniqueHandle job_;
    UniqueHandle process_;
    UniqueHandle stdin_;
    UniqueHandle stdout_;
    UniqueHandle stderr_;
};

// One argument quoted for a command line, so that the child's argument parser
// (CommandLineToArgvW and the C run time's) reads it back unchanged.
std::wstring quote_command_line_argument(const std::wstring& argument);

}  // namespace corvane::platform
