/*
 * Makes the two things a private pipe needs: a random name, and security attributes for the
 * current user. The attributes come from the process token, whose user SID is written into an SDDL
 * text that the system parses into a descriptor. Each step that fails returns at once, so a caller
 * never gets a partly built result.
 */
#include "platform/windows/private_pipe.hpp"

#include <bcrypt.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/windows/job_process.hpp"
#include "platform/windows/last_error.hpp"

namespace corvane::platform {

Result<std::wstring> unpredictable_pipe_name() {
    unsigned char bytes[16];
    const NTSTATUS status = ::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
        return fail("The system's random generator failed (status " +
                    std::to_string(static_cast<unsigned long>(status)) + ")");
    }
    std::wstring name = L"\\\\.\\pipe\\corvane-";
    for (unsigned char byte : bytes) {
        // High half first, so a byte 0x3F adds "3f" and the 16 bytes give 32 digits.
        name += L"0123456789abcdef"[byte >> 4];
        name += L"0123456789abcdef"[byte & 0xF];
    }
    return name;
}

Result<OwnerOnlySecurity> OwnerOnlySecurity::for_current_user() {
    HANDLE token_handle = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token_handle)) return last_error();
    UniqueHandle token(token_handle);
    // A SID varies in length, so a first call without a buffer only asks for the size; it fails by
    // design, and a size still 0 marks a real error.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return last_error();
    wchar_t* sid_text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid_text)) return last_error();
    // P: the entries of the parent and of the system's defaults are not inherited.
    const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid_text) + L")";
    ::LocalFree(sid_text);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return last_error();
    }
    OwnerOnlySecurity security;
    security.descriptor_.reset(descriptor);
    // The raw pointer aliases the block descriptor_ owns. Moving the object leaves that block in
    // place, but the attributes must not be used after the object is gone.
    security.attributes_.lpSecurityDescriptor = descriptor;
    return security;
}

}  // namespace corvane::platform
