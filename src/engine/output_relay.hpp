// The two reader tasks of one engine: every line of its stdout and stderr goes to the page
// as an EngineEvent, in stream order, and the end of stdout as the "exit" event.
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <memory>
#include <string>

#include "command/command.hpp"
#include "platform/child_process.hpp"
#include "platform/pipe_stream.hpp"

namespace corvane::engine {

inline constexpr std::size_t RELAY_READ_BYTES = 8192;

// Both readers take `tree_end`, the engine's end notice (ChildProcess::end_notice): once
// the engine's whole tree has ended, a stream ends as soon as its pipe is empty, even when
// a process outside the tree still holds the pipe's write end. Without it only the end of
// the stream ends the reading.

// Sends each stdout line; a read error or a line that is not UTF-8 becomes one "stderr"
// event with its text. Whatever ends the reading (also a failed send), the "exit" event
// follows, last.
asio::awaitable<void> read_engine_stdout(std::string engine_id, platform::PipeEnd pipe,
                                         std::shared_ptr<command::Channel> events,
                                         platform::EndNotice tree_end = platform::EndNotice());

// Sends each stderr line; ends silently at the end of the stream, on a read error, on a
// line that is not UTF-8 and on a failed send.
asio::awaitable<void> read_engine_stderr(std::string engine_id, platform::PipeEnd pipe,
                                         std::shared_ptr<command::Channel> events,
                                         platform::EndNotice tree_end = platform::EndNotice());

}  // namespace corvane::engine
