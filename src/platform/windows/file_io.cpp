#include "platform/file_io.hpp"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>

#include "platform/os_error.hpp"
#include "platform/windows/job_process.hpp"
#include "platform/windows/last_error.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

namespace {

bool is_folder(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Result<void> write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return last_error();
        bytes.remove_prefix(written);
    }
    return {};
}

}  // namespace

// Not found: the file, or a folder on its way (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND).
// A folder of that name cannot be opened as a file and answers its own error.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& file, std::size_t max_bytes) {
    UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::optional<std::string>();
        return fail(os_error_text(static_cast<int>(error)));
    }
    // One byte past the limit tells the caller the content is too long.
    std::string bytes;
    char buffer[64 * 1024];
    DWORD got = 0;
    // At most one byte past the bound: enough for the caller to tell the file is too large.
    while (bytes.size() <= max_bytes) {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, max_bytes + 1 - bytes.size()));
        if (!::ReadFile(handle.get(), buffer, wanted, &got, nullptr)) return last_error();
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return std::optional<std::string>(std::move(bytes));
}

// Windows folders have no mode bits; `mode` is the POSIX backend's.
Result<void> create_folders(const std::filesystem::path& folder, mode_t) {
    const std::wstring path = folder.wstring();
    if (path.empty() || is_folder(path)) return {};
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (auto made = create_folders(parent, 0); !made) return made;
    }
    if (::CreateDirectoryW(path.c_str(), nullptr)) return {};
    DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS && is_folder(path)) return {};
    return fail(os_error_text(static_cast<int>(error)));
}

// A temporary file beside the target, flushed, then moved over it in one step.
Result<void> write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = file;
    temporary += L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    {
        UniqueHandle handle(
            ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle) return last_error();
        auto written = write_all(handle.get(), bytes);
        if (written && !::FlushFileBuffers(handle.get())) written = last_error();
        if (!written) {
            handle.reset();
            ::DeleteFileW(temporary.c_str());
            return written;
        }
    }
    if (!::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Failure failure = last_error();
        ::DeleteFileW(temporary.c_str());
        return failure;
    }
    return {};
}

namespace {

// The C run time's descriptor over `handle`, which it then owns.
Result<UniqueFd> descriptor_of(UniqueHandle handle, int flags) {
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), flags);
    if (fd < 0) return fail(os_error_text(ERROR_INVALID_HANDLE));
    handle.release();
    return UniqueFd(fd);
}

}  // namespace

// Only FILE_APPEND_DATA is asked for, so neither the host nor a child that is handed the
// handle can write anywhere but at the end.
Result<UniqueFd> open_for_append(const std::filesystem::path& file) {
    UniqueHandle handle(::CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return last_error();
    return descriptor_of(std::move(handle), _O_WRONLY | _O_APPEND | _O_BINARY);
}

Result<UniqueFd> open_for_reading_at_end(const std::filesystem::path& file) {
    UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return last_error();
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(handle.get(), LARGE_INTEGER{}, &end, FILE_END)) return last_error();
    return descriptor_of(std::move(handle), _O_RDONLY | _O_BINARY);
}

// Through the system, not the C run time, whose read remembers the end of the file once it
// met it and answers 0 from then on, whatever was appended.
Result<std::size_t> read_some(int fd, char* buffer, std::size_t size) {
    auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return fail(os_error_text(ERROR_INVALID_HANDLE));
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(handle, buffer, chunk, &got, nullptr)) {
        if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
        return last_error();
    }
    return static_cast<std::size_t>(got);
}

}  // namespace corvane::platform
