// The Windows tests' child program (Node, which the fake engine needs, is not there).
//   tree_helper echo ARG...   writes each argument, the working folder and whether it has a
//                             console window, one UTF-8 line each, then exits with code 0
//   tree_helper spawn N       starts `tree_helper spawn N-1` (down to 0) with its own
//                             standard streams, writes its process id, and waits forever
//   tree_helper copy          copies its input to its output until the input ends, then
//                             exits with code 0
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/windows/job_process.hpp"
#include "platform/windows/wide_text.hpp"

using namespace corvane::platform;

namespace {

void write_line(const std::string& text) {
    std::string line = text + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv || count < 2) return 2;
    const std::wstring mode = argv[1];
    if (mode == L"echo") {
        for (int i = 2; i < count; ++i) write_line(from_wide(argv[i]));
        wchar_t folder[MAX_PATH * 4];
        DWORD length = ::GetCurrentDirectoryW(MAX_PATH * 4, folder);
        write_line(from_wide(std::wstring_view(folder, length)));
        write_line(::GetConsoleWindow() ? "console window" : "no console window");
        return 0;
    }
    if (mode == L"spawn" && count == 3) {
        const int depth = std::stoi(argv[2]);
        if (depth > 0) {
            wchar_t self[MAX_PATH * 4];
            DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
            std::wstring command_line = quote_command_line_argument(std::wstring(self, length)) + L" spawn " +
                                        std::to_wstring(depth - 1);
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
            startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
            PROCESS_INFORMATION started{};
            if (!::CreateProcessW(self, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &startup, &started)) {
                return 3;
            }
            ::CloseHandle(started.hThread);
            ::CloseHandle(started.hProcess);
        }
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
    return 2;
}
