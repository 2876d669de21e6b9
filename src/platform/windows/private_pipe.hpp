// What keeps another program off the named pipes of a child's streams: a name it cannot
// foresee (so it cannot create the pipe first, nor wait for it), and a security descriptor
// that lets this user alone open it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "common/result.hpp"

namespace corvane::platform {

// \\.\pipe\corvane-<32 hex digits>: 128 bits from the system's random generator.
Result<std::wstring> unpredictable_pipe_name();

// Security attributes (not inheritable) whose protected DACL has one entry: full access for
// the user this process runs as.
class OwnerOnlySecurity {
public:
    static Result<OwnerOnlySecurity> for_current_user();
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    struct LocalFree {
        void operator()(void* memory) const { ::LocalFree(memory); }
    };
    std::unique_ptr<void, LocalFree> descriptor_;
    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

}  // namespace corvane::platform
