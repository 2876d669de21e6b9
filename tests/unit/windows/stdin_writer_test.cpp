// The engine's input writer over a Windows pipe: hand-overs reach the child in order, and a
// writer closed from another thread ends a hand-over that waits on a child that has stopped
// reading (the overlapped write is cancelled, so the engine lock is never held for good).
#include <gtest/gtest.h>

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>

#include <optional>
#include <string>
#include <thread>

#include "engine/stdin_writer.hpp"
#include "pipe_reading.hpp"
#include "platform/pipe_stream.hpp"
#include "platform/windows/job_process.hpp"
#include "windows_test_names.hpp"

using namespace corvane;
using engine::StdinWriter;
using platform::JobProcess;

namespace {

using corvane::testing::TREE_HELPER;

template <typename T>
T run_task(asio::io_context& io, asio::awaitable<T> task) {
    std::optional<T> answer;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr error, T value) {
        if (error) std::rethrow_exception(error);
        answer = std::move(value);
    });
    io.restart();
    io.run();
    return std::move(*answer);
}

}  // namespace

TEST(StdinWriterOnWindows, HandOversReachTheChildInOrderAndCloseEndsItsInput) {
    auto child = JobProcess::start({TREE_HELPER, {"copy"}, std::nullopt});
    ASSERT_TRUE(child) << child.error();
    asio::io_context io;
    auto writer = StdinWriter::create(io.get_executor(), child->take_stdin());
    platform::PipeStream output = platform::open_pipe_stream(io.get_executor(), child->take_stdout());

    std::string received;
    asio::error_code read_end;
    corvane::testing::read_in_background(output, received, read_end);
    const std::string big(300 * 1024, 'x');
    auto written = run_task(io, [&]() -> asio::awaitable<Result<void>> {
        for (std::string_view piece : {std::string_view("{\"a\":1}"), std::string_view(big)}) {
            auto handed = co_await writer->hand_over(piece, "\n");
            if (!handed) co_return handed;
        }
        // The last hand-over has reached the pipe once the next one may start.
        co_await writer->hand_over("{}", "\n");
        writer->close();
        co_return Result<void>{};
    }());
    ASSERT_TRUE(written) << written.error();
    io.restart();
    io.run();  // the child copies the rest, then ends with its input
    EXPECT_EQ(received, "{\"a\":1}\n" + big + "\n{}\n");
    EXPECT_EQ(read_end, asio::error::eof) << read_end.message();
}

TEST(StdinWriterOnWindows, CloseFromAnotherThreadEndsAHandOverWaitingOnAChildThatDoesNotRead) {
    // `spawn 0` writes its id and waits forever without reading its input.
    auto child = JobProcess::start({TREE_HELPER, {"spawn", "0"}, std::nullopt});
    ASSERT_TRUE(child) << child.error();
    asio::io_context io;
    auto writer = StdinWriter::create(io.get_executor(), child->take_stdin());
    const std::string more_than_the_pipe_holds(StdinWriter::MAX_HAND_OVER_BYTES / 2, 'y');
    std::jthread closer;
    auto second = run_task(io, [&]() -> asio::awaitable<Result<void>> {
        auto first = co_await writer->hand_over(more_than_the_pipe_holds);
        if (!first) co_return first;
        closer = std::jthread([&] {
            ::Sleep(100);  // lets the second hand-over start waiting; passes either way
            writer->close();
        });
        co_return co_await writer->hand_over("{}");
    }());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), engine::ENGINE_CLOSED_TEXT);
    child->end_tree();
}
