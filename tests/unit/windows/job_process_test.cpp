// Windows processes: no console window, piped streams, arguments and folders with any
// letters, and the whole tree ended through the job, also when the host lets go of it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "pipe_reading.hpp"
#include "platform/pipe_stream.hpp"
#include "platform/windows/job_process.hpp"
#include "platform/windows/url_handler.hpp"
#include "platform/windows/wide_text.hpp"

using namespace corvane;
using platform::JobProcess;
using platform::UniqueHandle;

namespace {

const std::string TREE_HELPER = CORVANE_TREE_HELPER;
const std::string NON_ASCII = "\xC3\x85ngstr\xC3\xB6m-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80";

// Reads whole lines from a child's output until `count` lines or the end of the stream.
std::vector<std::string> read_lines(UniqueHandle pipe, std::size_t count) {
    asio::io_context io;
    platform::PipeStream stream = platform::open_pipe_stream(io.get_executor(), std::move(pipe));
    std::vector<std::string> lines;
    std::string pending;
    char buffer[512];
    asio::error_code error;
    while (lines.size() < count) {
        std::size_t got = stream.read_some(asio::buffer(buffer), error);
        if (error) break;
        pending.append(buffer, got);
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    return lines;
}

// True once the process with this id has ended (or was never there); waits for it.
bool has_ended(DWORD pid) {
    UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process) return true;
    return ::WaitForSingleObject(process.get(), 30000) == WAIT_OBJECT_0;
}

bool is_running(DWORD pid) {
    UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// A child that starts a child that starts a grandchild; their three ids.
std::vector<DWORD> start_tree(std::optional<JobProcess>& holder) {
    auto started = JobProcess::start({TREE_HELPER, {"spawn", "2"}, std::nullopt});
    EXPECT_TRUE(started) << (started ? "" : started.error());
    if (!started) return {};
    holder.emplace(std::move(*started));
    UniqueHandle out = holder->take_stdout();
    std::vector<DWORD> pids;
    for (const auto& line : read_lines(std::move(out), 3)) pids.push_back(static_cast<DWORD>(std::stoul(line)));
    EXPECT_EQ(pids.size(), 3u);
    return pids;
}

}  // namespace

TEST(JobProcess, ArgumentsAndFolderArriveUnchangedWithoutAConsoleWindow) {
    const auto folder = std::filesystem::temp_directory_path() / platform::to_wide("corvane-" + NON_ASCII);
    std::filesystem::create_directories(folder);
    const std::string folder_text = platform::from_wide(folder.wstring());
    const std::vector<std::string> args = {
        NON_ASCII, "two words", "", "quote\"inside", "trailing\\", "C:\\path with space\\", "\\\\server\\share", "a\\\\\"b",
    };
    std::vector<std::string> command = {"echo"};
    command.insert(command.end(), args.begin(), args.end());
    auto child = JobProcess::start({TREE_HELPER, command, folder_text});
    ASSERT_TRUE(child) << child.error();
    UniqueHandle out = child->take_stdout();
    auto lines = read_lines(std::move(out), args.size() + 2);
    ASSERT_EQ(lines.size(), args.size() + 2);
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(lines[i], args[i]) << i;
    EXPECT_EQ(lines[args.size()], folder_text);
    EXPECT_EQ(lines[args.size() + 1], "no console window");
    ASSERT_EQ(::WaitForSingleObject(child->process(), INFINITE), WAIT_OBJECT_0);
    child->end_tree();  // after the child's own end it changes nothing
    EXPECT_EQ(child->exit_code(), 0u);
    std::filesystem::remove_all(folder);
}

TEST(JobProcess, StartFailuresAreTheSystemsText) {
    struct Case {
        std::string program;
        std::optional<std::string> cwd;
    } cases[] = {
        {TREE_HELPER + ".missing", std::nullopt},
        {TREE_HELPER, TREE_HELPER + ".no-such-folder"},
    };
    for (const auto& c : cases) {
        auto child = JobProcess::start({c.program, {"echo"}, c.cwd});
        ASSERT_FALSE(child) << c.program;
        EXPECT_NE(child.error().find(" (os error "), std::string::npos) << child.error();
    }
}

TEST(JobProcess, EndingTheTreeEndsChildAndGrandchild) {
    std::optional<JobProcess> child;
    auto pids = start_tree(child);
    ASSERT_EQ(pids.size(), 3u);
    for (DWORD pid : pids) EXPECT_TRUE(is_running(pid)) << pid;
    child->end_tree();
    for (DWORD pid : pids) EXPECT_TRUE(has_ended(pid)) << pid;
    EXPECT_EQ(child->exit_code(), 1u);
    child->end_tree();  // a second end does nothing
}

TEST(JobProcess, LettingGoOfTheJobEndsTheTree) {
    std::optional<JobProcess> child;
    auto pids = start_tree(child);
    ASSERT_EQ(pids.size(), 3u);
    child.reset();  // what the system does with the host's handles when the host is killed
    for (DWORD pid : pids) EXPECT_TRUE(has_ended(pid)) << pid;
}

TEST(UrlHandler, TheLinkIsOneArgumentWhateverItHolds) {
    const std::string links[] = {
        "https://corvane.example/account",
        "https://corvane.example/a b?q=\"x\"&r=1",
        "https://corvane.example/path\\with\\backslashes\\",
        "https://corvane.example/" + NON_ASCII,
    };
    for (const auto& link : links) {
        const std::wstring line = platform::url_handler_command_line(link);
        int count = 0;
        wchar_t** argv = ::CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(argv, nullptr);
        ASSERT_EQ(count, 3) << link;
        EXPECT_EQ(std::wstring(argv[0]), L"rundll32.exe");
        EXPECT_EQ(std::wstring(argv[1]), L"url.dll,FileProtocolHandler");
        EXPECT_EQ(platform::from_wide(argv[2]), link);
        ::LocalFree(argv);
    }
}

TEST(JobProcess, InheritsNoHandleButItsOwnStreams) {
    // An inheritable pipe of the host's, as another start on another thread has one for a
    // moment: a child started meanwhile must not hold it open.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inherit, 0));
    UniqueHandle reader(read_end), writer(write_end);
    std::optional<JobProcess> child;
    auto pids = start_tree(child);
    ASSERT_EQ(pids.size(), 3u);
    writer.reset();
    DWORD available = 0;
    EXPECT_FALSE(::PeekNamedPipe(reader.get(), nullptr, 0, nullptr, &available, nullptr))
        << "a child holds the host's pipe open";
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    child->end_tree();
}

TEST(PipeStream, CarriesMoreThanThePipeHoldsBothWaysAndEndsWithTheInput) {
    // Several times what a pipe holds: the write can only finish while the read goes on, so
    // a stream whose operations block the thread would hang here instead of passing.
    std::string sent(600 * 1024, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);
    auto child = JobProcess::start({TREE_HELPER, {"copy"}, std::nullopt});
    ASSERT_TRUE(child) << child.error();

    asio::io_context io;
    platform::PipeStream input = platform::open_pipe_stream(io.get_executor(), child->take_stdin());
    platform::PipeStream output = platform::open_pipe_stream(io.get_executor(), child->take_stdout());
    asio::error_code write_error, read_error;
    std::string received;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        auto [error, count] = co_await asio::async_write(input, asio::buffer(sent),
                                                         asio::experimental::as_tuple(asio::use_awaitable));
        write_error = error;
        input.close();  // the child's input ends, so it exits
    }, asio::detached);
    corvane::testing::read_in_background(output, received, read_error);
    io.run();

    EXPECT_FALSE(write_error) << write_error.message();
    // The end of a Windows pipe is "broken pipe"; Asio answers it as the end of the stream.
    EXPECT_EQ(read_error, asio::error::eof) << read_error.message();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    ::WaitForSingleObject(child->process(), 30000);
    EXPECT_EQ(child->exit_code(), std::optional<DWORD>(0));
}
