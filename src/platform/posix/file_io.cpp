/*
 * Reads, writes and opens files with direct system calls, turning errno into a failure text. A
 * whole-file write goes to a temporary file beside the target, which is flushed and then renamed
 * over it, so a reader finds either the old content or the new. Calls interrupted by a signal are
 * retried in the read and write loops.
 */
#include "platform/file_io.hpp"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/os_error.hpp"

namespace corvane::platform {

namespace {

Failure errno_failure(int code) { return fail(os_error_text(code)); }

// One write may take only part of the bytes, so the view shrinks by what was written until it is
// empty. On false, errno still tells why.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

// A missing file is a success holding nothing, unlike an empty file, which holds an empty string.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& file, std::size_t max_bytes) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return errno_failure(errno);
    }
    std::string content;
    char buffer[65536];
    while (content.size() <= max_bytes) {
        // Reads at most one byte past the limit, so the caller can tell a file that is too long:
        // with max_bytes 10, a 10-byte file gives 10 bytes and a longer one 11.
        const std::size_t wanted = std::min(sizeof buffer, max_bytes + 1 - content.size());
        ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may change errno.
            int code = errno;
            ::close(fd);
            return errno_failure(code);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return std::optional<std::string>{std::move(content)};
}

Result<void> create_folders(const std::filesystem::path& folder, mode_t mode) {
    // Like `mkdir -p`, deepest first: a missing parent is created only when needed, so the
    // error reported is that of the folder that could not be made.
    if (folder.empty()) return {};
    if (::mkdir(folder.c_str(), mode) == 0) return {};
    int code = errno;
    if (code == ENOENT) {
        auto parent = folder.parent_path();
        // The root is its own parent; without this test the recursion would not end there.
        if (!parent.empty() && parent != folder) {
            auto made = create_folders(parent, mode);
            if (!made) return made;
        }
        if (::mkdir(folder.c_str(), mode) == 0) return {};
        code = errno;
    }
    struct stat st {};
    // A folder that already exists, or that another process made meanwhile, counts as success.
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return errno_failure(code);
}

Result<void> write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
    // Never through a link: the rename below replaces the link itself, so a link to a file
    // elsewhere (a system file, for a client run as root) leaves that file as it was.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    // In the target's own folder, since rename cannot cross file systems: a/b.txt is written as
    // a/.b.txt.XXXXXX, with the X's replaced by mkostemp.
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno_failure(errno);

    auto abandon = [&](int code) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return errno_failure(code);
    };
    struct stat old {};
    // mkostemp creates the file with mode 0600; a regular file being replaced passes its
    // permissions on, while a new file or a replaced link keeps 0600.
    if (::lstat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) {
        return abandon(errno);
    }
    if (!write_all(fd, bytes)) return abandon(errno);
    // Flushed before the rename, or a crash could leave the name on incomplete content.
    if (::fsync(fd) != 0) return abandon(errno);
    int closed = ::close(fd);
    // Cleared even when close failed, so abandon never closes the number twice.
    fd = -1;
    if (closed != 0) return abandon(errno);
    if (::rename(temp.c_str(), file.c_str()) != 0) return abandon(errno);

    // Make the rename itself durable; a failure here changes nothing for readers.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

Result<UniqueFd> open_for_append(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return errno_failure(errno);
    return UniqueFd(fd);
}

Result<UniqueFd> open_for_reading_at_end(const std::filesystem::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) return errno_failure(errno);
    if (::lseek(fd.get(), 0, SEEK_END) < 0) return errno_failure(errno);
    return fd;
}

// Zero means end of file when size is not zero.
Result<std::size_t> read_some(int fd, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return errno_failure(errno);
    }
}

}  // namespace corvane::platform
