#include "platform/windows/job_process.hpp"

#include "platform/batch_command_line.hpp"
#include "platform/os_error.hpp"
#include "platform/windows/last_error.hpp"
#include "platform/windows/private_pipe.hpp"
#include "platform/windows/system_program.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

namespace {

constexpr DWORD PIPE_BUFFER_BYTES = CHILD_PIPE_BUFFER_BYTES;

// A pipe whose child end is inheritable and whose host end is not.
struct Pipe {
    UniqueHandle child;
    UniqueHandle host;
};

// The host's end is opened for overlapped use, so that Asio reads and writes it through its
// completion port (pipe_stream_windows.hpp); the child's end is an ordinary blocking handle,
// as programs expect of their standard streams. Anonymous pipes cannot be overlapped, so this
// is a named pipe of one instance, refused to remote clients, under a name no one can
// foresee and open to this user alone (platform/windows/private_pipe.hpp).
Result<Pipe> make_pipe(bool child_reads) {
    auto name = unpredictable_pipe_name();
    if (!name) return name.failure();
    auto security = OwnerOnlySecurity::for_current_user();
    if (!security) return security.failure();
    const DWORD host_access = (child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED |
                              FILE_FLAG_FIRST_PIPE_INSTANCE;
    UniqueHandle host(::CreateNamedPipeW(name->c_str(), host_access,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                         1, PIPE_BUFFER_BYTES, PIPE_BUFFER_BYTES, 0, security->attributes()));
    if (!host) return last_error();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle child(::CreateFileW(name->c_str(), child_reads ? GENERIC_READ : GENERIC_WRITE, 0, &inherit,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!child) return last_error();
    return Pipe{std::move(child), std::move(host)};
}

}  // namespace

UniqueHandle duplicate_handle(HANDLE handle, DWORD access, bool inheritable) {
    HANDLE copy = nullptr;
    const DWORD options = access == 0 ? DUPLICATE_SAME_ACCESS : 0;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, access, inheritable, options)) {
        return UniqueHandle();
    }
    return UniqueHandle(copy);
}

std::wstring quote_command_line_argument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped; elsewhere they
        // stand for themselves.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');  // before the closing quote
    quoted.push_back(L'"');
    return quoted;
}

namespace {

// The child's end of one standard stream, and the host's end when it is a pipe.
struct StreamEnds {
    UniqueHandle child;
    UniqueHandle host;
};

Result<UniqueHandle> inheritable_copy(HANDLE handle) {
    UniqueHandle copy = duplicate_handle(handle, 0, true);
    if (!copy) return last_error();
    return copy;
}

Result<StreamEnds> stream_ends(const JobStream& stream, DWORD standard, bool child_reads) {
    switch (stream.kind) {
        case JobStream::Kind::pipe: {
            auto pipe = make_pipe(child_reads);
            if (!pipe) return pipe.failure();
            return StreamEnds{std::move(pipe->child), std::move(pipe->host)};
        }
        case JobStream::Kind::null_device: {
            SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
            UniqueHandle device(::CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!device) return last_error();
            return StreamEnds{std::move(device), {}};
        }
        case JobStream::Kind::handle: {
            auto copy = inheritable_copy(stream.handle);
            if (!copy) return copy.failure();
            return StreamEnds{std::move(*copy), {}};
        }
        case JobStream::Kind::inherit: {
            // A host without that stream (a program without a console has none) gives the
            // child none either.
            HANDLE own = ::GetStdHandle(standard);
            if (!own || own == INVALID_HANDLE_VALUE) return StreamEnds{};
            auto copy = inheritable_copy(own);
            if (!copy) return StreamEnds{};
            return StreamEnds{std::move(*copy), {}};
        }
    }
    return StreamEnds{};
}

// NAME=VALUE entries, each ended by a NUL, then one more NUL. The map keeps the names in
// order, which the system asks of the block (upper-case names, as from_process keeps them).
std::wstring environment_block(const Environment& environment) {
    std::wstring block;
    for (const auto& [name, value] : environment.entries()) {
        if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos ||
            value.find('\0') != std::string::npos) {
            continue;
        }
        block += to_wide(name);
        block += L'=';
        block += to_wide(value);
        block += L'\0';
    }
    if (block.empty()) block += L'\0';
    block += L'\0';
    return block;
}

// What CreateProcessW is given: the program to run and its whole command line.
struct CommandLine {
    std::wstring application;
    std::wstring line;
};

// A batch file runs through the command interpreter, by its full path, with the line quoted
// for the interpreter (platform/batch_command_line.hpp); handed to CreateProcessW itself it
// would run with arguments quoted for other programs, which the interpreter reads as commands.
Result<CommandLine> command_line_for(const std::string& program, const std::vector<std::string>& args) {
    if (is_batch_file(program)) {
        auto interpreter = system_program(L"cmd.exe");
        if (!interpreter) return interpreter.failure();
        auto line = batch_command_line(program, args);
        if (!line) return line.failure();
        return CommandLine{std::move(*interpreter), to_wide(*line)};
    }
    CommandLine command{to_wide(program), {}};
    command.line = quote_command_line_argument(command.application);
    for (const auto& arg : args) command.line += L" " + quote_command_line_argument(to_wide(arg));
    return command;
}

// The job that holds the tree; with `kill_on_close`, closing its last handle ends the tree.
Result<UniqueHandle> make_job(bool kill_on_close) {
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return last_error();
    if (kill_on_close) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            return last_error();
        }
    }
    return job;
}

// The ends of the child's three standard streams.
struct StandardStreams {
    StreamEnds in;
    StreamEnds out;
    StreamEnds err;

    std::vector<HANDLE> child_ends() const {
        std::vector<HANDLE> ends;
        for (const StreamEnds* stream : {&in, &out, &err}) {
            if (stream->child) ends.push_back(stream->child.get());
        }
        return ends;
    }
};

Result<StandardStreams> standard_streams(const JobProcessOptions& options) {
    auto in = stream_ends(options.stdin_stream, STD_INPUT_HANDLE, true);
    if (!in) return in.failure();
    auto out = stream_ends(options.stdout_stream, STD_OUTPUT_HANDLE, false);
    if (!out) return out.failure();
    auto err = stream_ends(options.stderr_stream, STD_ERROR_HANDLE, false);
    if (!err) return err.failure();
    return StandardStreams{std::move(*in), std::move(*out), std::move(*err)};
}

// The rest of what CreateProcessW is given, as wide text: the command line, the working
// folder and the environment block (each used only when the options give one).
struct LaunchText {
    CommandLine command;
    std::wstring cwd;
    std::wstring environment;
};

Result<LaunchText> launch_text(const JobProcessOptions& options) {
    if (options.program.find('\0') != std::string::npos) return fail(os_error_text(ERROR_INVALID_NAME));
    auto command = command_line_for(options.program, options.args);
    if (!command) return command.failure();
    LaunchText text{std::move(*command), {}, {}};
    if (options.cwd) text.cwd = to_wide(*options.cwd);
    if (options.environment) text.environment = environment_block(*options.environment);
    return text;
}

// The attribute list that lets a child inherit the handles it is given and no other, so a
// child started at the same time on another thread never holds this child's pipes open
// (which would keep its readers waiting). The handles must outlive the list.
class InheritOnly {
public:
    explicit InheritOnly(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
    InheritOnly(const InheritOnly&) = delete;
    InheritOnly& operator=(const InheritOnly&) = delete;
    ~InheritOnly() {
        if (list_) ::DeleteProcThreadAttributeList(list_);
    }

    bool inherits() const { return !handles_.empty(); }

    Result<LPPROC_THREAD_ATTRIBUTE_LIST> list() {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return last_error();
        list_ = list;
        if (inherits() && !::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            return last_error();
        }
        return list_;
    }

private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> buffer_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A process made suspended, before it is put in its job: nothing of it has run yet.
struct Suspended {
    UniqueHandle process;
    UniqueHandle thread;
    DWORD pid = 0;
};

Result<Suspended> create_suspended(LaunchText& text, const JobProcessOptions& options, const StandardStreams& streams) {
    InheritOnly inherited(streams.child_ends());
    auto attributes = inherited.list();
    if (!attributes) return attributes.failure();
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams.in.child.get();
    startup.StartupInfo.hStdOutput = streams.out.child.get();
    startup.StartupInfo.hStdError = streams.err.child.get();
    startup.lpAttributeList = *attributes;
    PROCESS_INFORMATION started{};
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    if (!::CreateProcessW(text.command.application.c_str(), text.command.line.data(), nullptr, nullptr,
                          inherited.inherits(), flags, options.environment ? text.environment.data() : nullptr,
                          options.cwd ? text.cwd.c_str() : nullptr, &startup.StartupInfo, &started)) {
        return last_error();
    }
    return Suspended{UniqueHandle(started.hProcess), UniqueHandle(started.hThread), started.dwProcessId};
}

}  // namespace

Result<JobProcess> JobProcess::start(const JobProcessOptions& options) {
    auto job = make_job(options.kill_on_close);
    if (!job) return job.failure();
    auto streams = standard_streams(options);
    if (!streams) return streams.failure();
    auto text = launch_text(options);
    if (!text) return text.failure();
    auto started = create_suspended(*text, options, *streams);
    if (!started) return started.failure();

    JobProcess child;
    child.job_ = std::move(*job);
    child.process_ = std::move(started->process);
    child.pid_ = started->pid;
    if (!::AssignProcessToJobObject(child.job_.get(), child.process_.get())) {
        Failure failure = last_error();
        ::TerminateProcess(child.process_.get(), 1);
        return failure;
    }
    ::ResumeThread(started->thread.get());
    child.stdin_ = std::move(streams->in.host);
    child.stdout_ = std::move(streams->out.host);
    child.stderr_ = std::move(streams->err.host);
    return child;
}

namespace {

// How many processes of the job are still running; nothing when it cannot be told.
std::optional<DWORD> active_processes(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!job || !::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                             nullptr)) {
        return std::nullopt;
    }
    return accounting.ActiveProcesses;
}

}  // namespace

void JobProcess::end_tree() {
    if (job_) ::TerminateJobObject(job_.get(), 1);
    if (process_) ::WaitForSingleObject(process_.get(), INFINITE);
    // The system ends the other processes of the job on its own time; the last of them is
    // told only through a completion port, so look again until none is left.
    for (auto active = active_processes(job_.get()); active && *active > 0; active = active_processes(job_.get())) {
        ::Sleep(1);
    }
}

bool JobProcess::tree_empty() const {
    auto active = active_processes(job_.get());
    return active && *active == 0;
}

std::optional<DWORD> JobProcess::exit_code() const {
    DWORD code = 0;
    if (!process_ || !::GetExitCodeProcess(process_.get(), &code) || code == STILL_ACTIVE) return std::nullopt;
    return code;
}

}  // namespace corvane::platform
