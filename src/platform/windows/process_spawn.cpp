/*
 * Turns the host's spawn options into a job process. The options are checked for NULs, the program
 * is resolved to a full path, each standard stream is translated, and only then is the job
 * started, so an error in an earlier step returns before any process exists. The started process
 * is wrapped in a ChildProcess together with the rules for how its tree ends.
 */
#include "platform/process_spawn.hpp"

#include <io.h>

#include "common/paths.hpp"
#include "platform/file_kind.hpp"
#include "platform/os_error.hpp"
#include "platform/windows/last_error.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

namespace {

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The system's own resolution, which keeps an extended-length path (\\?\C:\..., the form
// of canonical paths) as it is: std::filesystem::absolute of this C++ library puts the
// current drive before it ("C:\?\C:\..."), which names nothing.
Result<std::string> absolute(const std::string& program) {
    const std::wstring relative = to_wide(program);
    // The lambda borrows `relative`, which has to stay alive while text_of_call repeats the call
    // with larger buffers.
    auto path = text_of_call(
        [&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(relative.c_str(), size, buffer, nullptr); });
    if (!path) return last_error();
    return from_wide(*path);
}

// A colon counts too: "C:tool.exe" is relative to the current folder of drive C and must not be
// searched for.
bool names_a_folder_part(const std::string& program) { return program.find_first_of("\\/:") != std::string::npos; }

// Only the descriptor kind carries a handle. That handle still belongs to the C run time's
// descriptor, so stdio.fd must stay open until the child has been started.
Result<JobStream> job_stream(const Stdio& stdio) {
    switch (stdio.kind) {
        case Stdio::Kind::inherit: return JobStream{JobStream::Kind::inherit, nullptr};
        case Stdio::Kind::null_device: return JobStream{JobStream::Kind::null_device, nullptr};
        case Stdio::Kind::pipe: return JobStream{JobStream::Kind::pipe, nullptr};
        case Stdio::Kind::descriptor: {
            // The C run time's descriptor (platform/file_io.hpp) names the handle to hand over.
            auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(stdio.fd));
            if (handle == INVALID_HANDLE_VALUE || !handle) return fail(os_error_text(ERROR_INVALID_HANDLE));
            return JobStream{JobStream::Kind::handle, handle};
        }
    }
    // Reached only by a kind outside the four enumerators; it fails instead of picking a stream.
    return fail(os_error_text(ERROR_INVALID_PARAMETER));
}

}  // namespace

Result<std::string> resolve_program(const std::string& program, bool search_path,
                                    const std::optional<std::string>& path_variable) {
    if (program.empty()) return fail(os_error_text(ERROR_FILE_NOT_FOUND));
    // No check that the file exists here, unlike in the search below: a wrong path shows up only
    // when the process is started.
    if (!search_path || names_a_folder_part(program)) return absolute(program);
    for (const auto& folder : split_search_path(path_variable.value_or(""), PathStyle::windows)) {
        // Both spellings are tried in one folder before the next folder. With folders A and B,
        // "tool" is probed as A\tool, A\tool.exe, B\tool, B\tool.exe, so an earlier folder beats
        // an exact name in a later one.
        for (const char* suffix : {"", ".exe"}) {
            std::string candidate = join_path(folder, program + suffix, PathStyle::windows);
            if (is_regular_file(candidate)) return absolute(candidate);
        }
    }
    return fail(os_error_text(ERROR_FILE_NOT_FOUND));
}

Result<ChildProcess> spawn_process(const SpawnOptions& options) {
    // The system reads NUL-ended texts: a NUL would cut one short and name something else.
    bool cut_short = holds_nul(options.program) || (options.cwd && holds_nul(*options.cwd));
    for (const auto& arg : options.args) cut_short = cut_short || holds_nul(arg);
    if (cut_short) return fail(os_error_text(ERROR_INVALID_PARAMETER));

    // The search follows the PATH the child will get. When the options bring an environment
    // without PATH, the host's own PATH is not used in its place.
    std::optional<std::string> path_variable =
        options.environment ? options.environment->get("PATH") : Environment::from_process().get("PATH");
    auto program = resolve_program(options.program, options.search_path, path_variable);
    if (!program) return program.failure();

    JobProcessOptions job;
    job.program = std::move(*program);
    job.args = options.args;
    job.cwd = options.cwd;
    job.environment = options.environment;
    auto in = job_stream(options.stdin_stream);
    if (!in) return in.failure();
    auto out = job_stream(options.stdout_stream);
    if (!out) return out.failure();
    auto err = job_stream(options.stderr_stream);
    if (!err) return err.failure();
    job.stdin_stream = *in;
    job.stdout_stream = *out;
    job.stderr_stream = *err;
    // tree_life counts only for a guarded tree. Guarded with outlives_host gives kill_on_close
    // false; guarded with any other life gives true; unguarded gives false for both flags,
    // whatever tree_life says.
    const bool outlives_host = options.guard_tree && options.tree_life == TreeLife::outlives_host;
    // An unguarded child's tree ends only when the host ends it, as on POSIX.
    job.kill_on_close = options.guard_tree && !outlives_host;
    auto started = JobProcess::start(job);
    if (!started) return started.failure();
    ChildEnding ending;
    ending.end_on_release = options.end_on_release;
    ending.guarded = options.guard_tree;
    ending.outlives_host = outlives_host;
    ending.ends_with_program = options.guard_tree && options.tree_life == TreeLife::with_program;
    return ChildProcess(std::move(*started), ending);
}

}  // namespace corvane::platform
