/*
 * Tries enlarge_pipe on real kernel pipes and compares its answer with the capacity the kernel
 * reports. One test grows a pipe to the system's limit and fills it in a single write. The other
 * sends requests that must be refused, then shows that the same pipe kept its capacity and still
 * carries data.
 */
#include "platform/pipe_size.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/unique_fd.hpp"

namespace corvane::platform {
namespace {

struct Pipe {
    UniqueFd read_end, write_end;
};

Pipe make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// A failing fcntl returns -1, which the cast turns into the largest size_t, so a bad descriptor
// cannot pass for a small pipe.
std::size_t pipe_size(int fd) { return static_cast<std::size_t>(::fcntl(fd, F_GETPIPE_SZ)); }

TEST(PipeSize, GrowsToTheSystemsLargestAndTheBufferHoldsIt) {
    const std::size_t largest = largest_pipe_buffer();
    ASSERT_GT(largest, 0u) << "/proc/sys/fs/pipe-max-size unreadable";
    auto pipe = make_pipe();
    ASSERT_EQ(enlarge_pipe(pipe.write_end.get()), largest);
    // The whole buffer takes one write that must not wait.
    ::fcntl(pipe.write_end.get(), F_SETFL, O_NONBLOCK);
    // Without blocking, a write that lacks room comes back short or fails, so a full count proves
    // the capacity.
    const std::string bytes(largest, 'x');
    EXPECT_EQ(::write(pipe.write_end.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(largest));
}

TEST(PipeSize, RefusalsKeepWhatThereIs) {
    auto pipe = make_pipe();
    const std::size_t before = pipe_size(pipe.read_end.get());
    UniqueFd null_device(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    struct Case {
        const char* name;
        int fd;
        std::size_t bytes;
        // The capacity in force after the call, or 0 where the descriptor is no pipe.
        std::size_t answer;
    } cases[] = {
        {"smaller than now: never shrinks", pipe.read_end.get(), 4096, before},
        {"beyond what fcntl can ask", pipe.read_end.get(), std::size_t(INT_MAX) + 1, before},
        {"no pipe", null_device.get(), 1 << 20, 0},
        {"closed descriptor", -1, 1 << 20, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(enlarge_pipe(c.fd, c.bytes), c.answer) << c.name;
    }
    EXPECT_EQ(pipe_size(pipe.write_end.get()), before);
    // Still a working pipe.
    ASSERT_EQ(::write(pipe.write_end.get(), "a", 1), 1);
    char byte = 0;
    EXPECT_EQ(::read(pipe.read_end.get(), &byte, 1), 1);
    EXPECT_EQ(byte, 'a');
}

}  // namespace
}  // namespace corvane::platform
