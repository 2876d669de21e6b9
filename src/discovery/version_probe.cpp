/*
 * Runs one candidate with --version and turns whatever happens into a ProbeOutcome. probe_engine
 * starts the process with only its standard output piped, then races read_then_wait against a
 * timer. read_then_wait fills a buffer that lives in probe_engine's frame and collects the exit
 * status. The process tree is dealt with before the result is judged, and only a successful exit
 * in time together with a line from find_version_line gives an engine.
 */
#include "discovery/version_probe.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include "common/utf8.hpp"
#include "platform/os_error.hpp"
#include "platform/pipe_stream.hpp"
#include "platform/process_spawn.hpp"
#include "platform/process_tree.hpp"

namespace corvane::discovery {

namespace {

// Reads until the end of the output or the limit, then collects the exit. At the limit the
// pipe stays open and unread: a candidate that keeps writing blocks instead of exiting.
asio::awaitable<Result<platform::ExitStatus>> read_then_wait(platform::PipeStream& pipe, platform::ChildProcess& child,
                                                             std::string& bytes) {
    // Sized in full first so that reads can land directly in it, then cut back to the bytes
    // received, or the unused zero bytes would be searched as output.
    bytes.resize(PROBE_OUTPUT_LIMIT);
    std::size_t filled = 0;
    while (filled < PROBE_OUTPUT_LIMIT) {
        auto [error, count] =
            co_await pipe.async_read_some(asio::buffer(bytes.data() + filled, PROBE_OUTPUT_LIMIT - filled),
                                          asio::experimental::as_tuple(asio::use_awaitable));
        filled += count;
        // End of output is the normal way out and not a failure, since the exit status must still
        // be collected.
        if (error == asio::error::eof) break;
        if (error) {
            bytes.resize(filled);
            co_return fail(platform::os_error_text(error.value()));
        }
    }
    bytes.resize(filled);
    co_return co_await child.wait();
}

}  // namespace

std::optional<std::string> find_version_line(std::string_view output) {
    const std::string text = platform::utf8_lossy(output);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        // Without a further line feed, end is npos and substr takes all that is left, so an
        // unterminated last line is checked too.
        std::string_view line = rest.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with(ENGINE_VERSION_PREFIX)) return std::string(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return std::nullopt;
}

asio::awaitable<ProbeOutcome> probe_engine(std::string path, std::string source, std::size_t position,
                                           ProbeLimits limits) {
    // Only the text for messages and the report is made valid UTF-8; the process is started with
    // the original bytes of path.
    const std::string shown = platform::utf8_lossy(path);
    auto answer = [position](ProbeResult result) { return ProbeOutcome{position, std::move(result)}; };

    platform::SpawnOptions options;
    options.program = path;
    options.args = {"--version"};
    options.stdin_stream = platform::Stdio::null_device();
    options.stdout_stream = platform::Stdio::pipe();
    options.stderr_stream = platform::Stdio::null_device();
    options.end_on_release = true;
    // A candidate's whole tree ends at the time-out, when the probe lets go and with the client.
    options.guard_tree = true;
    auto child = platform::spawn_process(options);
    if (!child) {
        auto outcome = answer(shown + ": " + child.error());
        outcome.resource_shortage = platform::tells_resource_shortage(child.error());
        co_return outcome;
    }
    platform::PipeEnd output = child->take_stdout();
    if (!output) co_return answer(std::string("Engine output unavailable"));

    auto executor = co_await asio::this_coro::executor;
    platform::PipeStream pipe = platform::open_pipe_stream(executor, std::move(output));
    asio::steady_timer deadline(executor, limits.timeout);
    std::string bytes;
    using namespace asio::experimental::awaitable_operators;
    // The operator cancels the losing side and waits for it to end, so nothing still uses pipe,
    // child or bytes after this line. Index 0 means that reading and waiting ended first, even
    // with a failed Result, and index 1 means the timer did.
    auto finished = co_await (read_then_wait(pipe, *child, bytes) || deadline.async_wait(asio::use_awaitable));
    // Does nothing once the exit was collected; otherwise ends the whole tree.
    co_await platform::kill_process_tree(*child);

    if (finished.index() == 1) co_return answer(shown + " did not respond within fifteen seconds.");
    const auto& status = std::get<0>(finished);
    if (!status) co_return answer(status.error());
    auto line = find_version_line(bytes);
    // A candidate that prints the version line but exits unsuccessfully is refused as well.
    if (!line || !status->success()) co_return answer(shown + " did not report a working Corvane installation.");
    co_return answer(DiscoveredEngine{shown, std::move(*line), std::move(source)});
}

}  // namespace corvane::discovery
