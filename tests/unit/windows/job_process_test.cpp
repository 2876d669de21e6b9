// Windows processes: no console window, piped streams, arguments and folders with any
// letters, and the whole tree ended through the job, also when the host lets go of it.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <shellapi.h>

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "pipe_reading.hpp"
#include "platform/pipe_stream.hpp"
#include "platform/process_spawn.hpp"
#include "platform/process_tree.hpp"
#include "platform/windows/job_process.hpp"
#include "platform/windows/private_pipe.hpp"
#include "platform/windows/url_handler.hpp"
#include "platform/windows/wide_text.hpp"
#include "windows_test_names.hpp"

using namespace corvane;
using platform::JobProcess;
using platform::UniqueHandle;

namespace {

using corvane::testing::NON_ASCII;
using corvane::testing::TREE_HELPER;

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

// A handle held on a process of the tree, so that its id, which Wine soon gives to another
// process, is never looked up again.
UniqueHandle hold(DWORD pid) { return UniqueHandle(::OpenProcess(SYNCHRONIZE, FALSE, pid)); }

bool has_ended_now(const UniqueHandle& process) { return ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }
bool is_running(const UniqueHandle& process) { return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT; }
// Waits for the end; the bound only turns a hang into a failure.
bool ends(const UniqueHandle& process) { return ::WaitForSingleObject(process.get(), 30000) == WAIT_OBJECT_0; }

// A child that starts a child that starts a grandchild, each waiting for ever once it has
// written its id (so each id names it when it is held).
std::vector<UniqueHandle> start_tree(std::optional<JobProcess>& holder) {
    auto started = JobProcess::start({TREE_HELPER, {"spawn", "2"}, std::nullopt});
    EXPECT_TRUE(started) << (started ? "" : started.error());
    if (!started) return {};
    holder.emplace(std::move(*started));
    UniqueHandle out = holder->take_stdout();
    std::vector<UniqueHandle> processes;
    for (const auto& line : read_lines(std::move(out), 3)) {
        processes.push_back(hold(static_cast<DWORD>(std::stoul(line))));
        EXPECT_TRUE(processes.back()) << line;
    }
    EXPECT_EQ(processes.size(), 3u);
    return processes;
}

}  // namespace

TEST(JobProcess, ArgumentsAndFolderArriveUnchangedWithoutAConsoleWindow) {
    const auto folder = std::filesystem::temp_directory_path() / platform::to_wide("corvane-" + NON_ASCII);
    std::filesystem::create_directories(folder);
    const std::string folder_text = platform::from_wide(folder.wstring());
    const std::vector<std::string> args = {
        NON_ASCII,           "two words", "", "quote\"inside", "trailing\\", "C:\\path with space\\",
        "\\\\server\\share", "a\\\\\"b",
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
    EXPECT_EQ(lines[args.size() + 1], "console without a window");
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

TEST(JobProcess, EndingTheTreeEndsChildAndGrandchildBeforeItAnswers) {
    std::optional<JobProcess> child;
    auto tree = start_tree(child);
    ASSERT_EQ(tree.size(), 3u);
    for (const auto& process : tree) EXPECT_TRUE(is_running(process));
    child->end_tree();
    // Not one moment later: letting go of the job would end a tree left behind by then.
    for (const auto& process : tree) EXPECT_TRUE(has_ended_now(process));
    EXPECT_TRUE(child->tree_empty());
    EXPECT_EQ(child->exit_code(), 1u);
    child->end_tree();  // a second end does nothing
}

TEST(JobProcess, KillingAGuardedChildsTreeEndsItBeforeItAnswers) {
    platform::SpawnOptions options;
    options.program = TREE_HELPER;
    options.args = {"spawn", "2"};
    options.stdout_stream = platform::Stdio::pipe();
    options.guard_tree = true;
    auto child = platform::spawn_process(options);
    ASSERT_TRUE(child) << child.error();
    std::vector<UniqueHandle> tree;
    for (const auto& line : read_lines(child->take_stdout(), 3))
        tree.push_back(hold(static_cast<DWORD>(std::stoul(line))));
    ASSERT_EQ(tree.size(), 3u);
    asio::io_context io;
    asio::co_spawn(io, platform::kill_process_tree(*child), asio::detached);
    io.run();
    // The child is still held: had the stop left its tree, nothing would have ended it yet.
    for (const auto& process : tree) EXPECT_TRUE(has_ended_now(process));
}

TEST(JobProcess, LettingGoOfTheJobEndsTheTree) {
    std::optional<JobProcess> child;
    auto tree = start_tree(child);
    ASSERT_EQ(tree.size(), 3u);
    child.reset();  // what the system does with the host's handles when the host is killed
    for (const auto& process : tree) EXPECT_TRUE(ends(process));
}

TEST(UrlHandler, TheLinkIsOneArgumentWhateverItHoldsForTheSystemsOwnProgram) {
    wchar_t system_folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system_folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::filesystem::path rundll32 = std::filesystem::path(std::wstring(system_folder, length)) / L"rundll32.exe";
    const std::string links[] = {
        "https://corvane.example/account",
        "https://corvane.example/a b?q=\"x\"&r=1",
        "https://corvane.example/path\\with\\backslashes\\",
        "https://corvane.example/" + NON_ASCII,
    };
    for (const auto& link : links) {
        auto command = platform::url_handler_command(link);
        ASSERT_TRUE(command) << command.error();
        // The full path, never a name that the program search could find in the host's
        // own folder or the current one first.
        EXPECT_TRUE(std::filesystem::equivalent(command->program, rundll32)) << platform::from_wide(command->program);
        EXPECT_TRUE(std::filesystem::path(command->program).is_absolute());
        int count = 0;
        wchar_t** argv = ::CommandLineToArgvW(command->line.c_str(), &count);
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
    auto tree = start_tree(child);
    ASSERT_EQ(tree.size(), 3u);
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
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            auto [error, count] = co_await asio::async_write(input, asio::buffer(sent),
                                                             asio::experimental::as_tuple(asio::use_awaitable));
            write_error = error;
            input.close();  // the child's input ends, so it exits
        },
        asio::detached);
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

TEST(JobProcess, StreamPipesHaveUnforeseeableNamesOpenToThisUserAlone) {
    auto first = platform::unpredictable_pipe_name();
    auto second = platform::unpredictable_pipe_name();
    ASSERT_TRUE(first && second);
    const std::wstring prefix = L"\\\\.\\pipe\\corvane-";
    for (const auto& name : {*first, *second}) {
        ASSERT_TRUE(name.starts_with(prefix)) << platform::from_wide(name);
        const std::wstring drawn = name.substr(prefix.size());
        EXPECT_EQ(drawn.size(), 32u);
        // Drawn digits alone, nothing of this process: a search for its id in them would find
        // one now and then by chance (Wine's ids have two or three digits).
        EXPECT_EQ(drawn.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
    }
    EXPECT_NE(*first, *second);

    // The host's end of a real child's stream: one entry, full access for this user.
    auto child = JobProcess::start({TREE_HELPER, {"copy"}, std::nullopt});
    ASSERT_TRUE(child) << child.error();
    UniqueHandle input = child->take_stdin();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetSecurityInfo(input.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr) << "no DACL: anyone may open the pipe";
    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    UniqueHandle token_holder(token);
    unsigned char user[256];
    DWORD size = 0;
    ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user, sizeof user, &size));
    EXPECT_EQ(dacl->AceCount, 1);
    for (WORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &entry));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_TRUE(::EqualSid(&allowed->SidStart, reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
    }
    ::LocalFree(descriptor);
    input.reset();  // the child's input ends, so it exits
    ::WaitForSingleObject(child->process(), 30000);
}
