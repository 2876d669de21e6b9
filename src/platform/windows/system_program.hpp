// Programs of the Windows system folder, named by their full path: a bare name would be
// looked for in the host's own folder and the current folder first, where anything could
// stand in for it.
#pragma once

#include <string>

#include "common/result.hpp"

namespace corvane::platform {

// The system folder (GetSystemDirectoryW) joined with `name`, such as L"cmd.exe".
Result<std::wstring> system_program(const std::wstring& name);

}  // namespace corvane::platform
