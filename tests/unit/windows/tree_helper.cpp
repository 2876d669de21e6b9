// The Windows tests' child program (Node, which the fake engine needs, is not there).
//   tree_helper echo ARG...   writes each argument, the working folder and what console it
//                             has (console_kind), one UTF-8 line each, then exits with code 0
//   tree_helper spawn N       starts `tree_helper spawn N-1` (down to 0) with its own
//                             standard streams, writes its process id, and waits forever
//   tree_helper copy          copies its input to its output until the input ends, then
//                             exits with code 0
// Copied to where the host looks for an engine, it plays one for the command line that
// each engine tool gives it:
//   acp                       the engine: starts `spawn 1` (a child and a grandchild that
//                             share its streams), writes its working folder on stdout and
//                             on stderr, then writes back each line of its input; the line
//                             "exit" (a JSON text) makes it exit with code 0
//   --version                 writes the version line and exits with code 0; with
//                             TREE_HELPER_HANG set it starts `spawn 1` and never answers
//   dashboard                 writes the dashboard's readiness line and waits forever
//   anything else             writes its arguments as a JSON object {"args": [...]} on
//                             stdout and "exit N" on stderr, then exits with code N, the
//                             value of TREE_HELPER_EXIT (0 when unset)
// With TREE_HELPER_PIDS naming a file, every process of it appends its id there first, and a
// handle on itself for the process TREE_HELPER_HOLDER names (record_pid).
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/windows/job_process.hpp"
#include "platform/windows/wide_text.hpp"

using namespace corvane::platform;

namespace {

void write_to(DWORD stream, const std::string& text) {
    std::string line = text + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(stream), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
void write_line(const std::string& text) { write_to(STD_OUTPUT_HANDLE, text); }

std::optional<std::wstring> variable(const wchar_t* name) {
    wchar_t value[MAX_PATH * 4];
    DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return std::nullopt;
    return std::wstring(value, length);
}

// Appends "ID HANDLE" to the file TREE_HELPER_PIDS names, HANDLE being a handle on this
// process given to the process TREE_HELPER_HOLDER names (the test, which then owns it): held
// before this process could end, it never names another process that took over the id.
void record_pid() {
    auto file = variable(L"TREE_HELPER_PIDS");
    if (!file) return;
    HANDLE copy = nullptr;
    if (auto holder_id = variable(L"TREE_HELPER_HOLDER")) {
        UniqueHandle holder(::OpenProcess(PROCESS_DUP_HANDLE, FALSE, std::stoul(*holder_id)));
        if (!holder ||
            !::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), holder.get(), &copy,
                               SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0)) {
            copy = nullptr;
        }
    }
    UniqueHandle pids(::CreateFileW(file->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string line =
        std::to_string(::GetCurrentProcessId()) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(copy)) + "\n";
    DWORD written = 0;
    ::WriteFile(pids.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// What console this process has. A child started without a console window has a console of
// its own that has no window (so the programs it starts need none either): under Wine
// GetConsoleWindow() is null for every console, but the console's output opens only when
// there is one.
std::string console_kind() {
    if (::GetConsoleWindow()) return "console window";
    UniqueHandle console(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    return console ? "console without a window" : "no console";
}

std::string working_folder() {
    wchar_t folder[MAX_PATH * 4];
    DWORD length = ::GetCurrentDirectoryW(MAX_PATH * 4, folder);
    return from_wide(std::wstring_view(folder, length));
}

// Starts this program with `arguments`, sharing this one's standard streams.
bool start_self(const std::wstring& arguments) {
    wchar_t self[MAX_PATH * 4];
    DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    std::wstring command_line = quote_command_line_argument(std::wstring(self, length)) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(self, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &started)) {
        return false;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

int engine() {
    if (!start_self(L"spawn 1")) return 3;
    write_line(working_folder());
    write_to(STD_ERROR_HANDLE, working_folder());
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "\"exit\"") return 0;
            write_line(line);
        }
    }
    return 0;
}

}  // namespace

int main() {
    record_pid();
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv || count < 2) return 2;
    const std::wstring mode = argv[1];
    if (mode == L"echo") {
        for (int i = 2; i < count; ++i) write_line(from_wide(argv[i]));
        write_line(working_folder());
        write_line(console_kind());
        return 0;
    }
    if (mode == L"spawn" && count == 3) {
        const int depth = std::stoi(argv[2]);
        if (depth > 0 && !start_self(L"spawn " + std::to_wstring(depth - 1))) return 3;
        write_line(std::to_string(::GetCurrentProcessId()));
        ::Sleep(INFINITE);
    }
    if (mode == L"copy") {
        char buffer[4096];
        DWORD got = 0, written = 0;
        while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            if (!::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), buffer, got, &written, nullptr)) return 4;
        }
        return 0;
    }
    if (mode == L"acp") return engine();
    if (mode == L"--version") {
        if (!variable(L"TREE_HELPER_HANG")) {
            write_line("Corvane Agent v9.8.7");
            return 0;
        }
        if (!start_self(L"spawn 1")) return 3;
        ::Sleep(INFINITE);
    }
    if (mode == L"dashboard") {
        write_line("Corvane dashboard: http://127.0.0.1:8765/");
        ::Sleep(INFINITE);
    }
    nlohmann::json args = nlohmann::json::array();
    for (int i = 1; i < count; ++i) args.push_back(from_wide(argv[i]));
    const int code = std::stoi(variable(L"TREE_HELPER_EXIT").value_or(L"0"));
    write_line(nlohmann::json{{"args", args}}.dump());
    write_to(STD_ERROR_HANDLE, "exit " + std::to_string(code));
    return code;
}
