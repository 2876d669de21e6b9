// Waiting for a Windows handle to be signalled, from a task.
#pragma once

#include <windows.h>

#include <asio.hpp>
#include <chrono>
#include <optional>

namespace corvane::platform {

// Suspends the calling task until `handle` is signalled (true) or `limit` passes (false).
// Unlike Asio's object_handle wait, it ends when the task is cancelled (false), so it can
// take part in a group whose other parts cancel it. A handle that cannot be waited for
// counts as signalled, so callers look and move on.
asio::awaitable<bool> handle_signalled(HANDLE handle, std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace corvane::platform
