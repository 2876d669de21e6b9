// The tests' child program by its full Windows path (the build names it by a path of the
// build machine), as a batch file names the program it starts.
#pragma once

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.hpp"

namespace corvane::testing {

inline std::string tree_helper_windows_path() {
    wchar_t full[MAX_PATH * 4];
    const DWORD length =
        ::GetFullPathNameW(platform::to_wide(CORVANE_TREE_HELPER).c_str(), MAX_PATH * 4, full, nullptr);
    return platform::from_wide(std::wstring_view(full, length));
}

}  // namespace corvane::testing
