#include "platform/own_executable.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

namespace {
std::string resolved;
}

// The path the system started this program from, as it reports it.
void resolve_own_executable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return;
        if (length < path.size()) {
            path.resize(length);
            resolved = from_wide(path);
            return;
        }
        path.resize(path.size() * 2);
    }
}

const std::string& own_executable() { return resolved; }

}  // namespace corvane::platform
