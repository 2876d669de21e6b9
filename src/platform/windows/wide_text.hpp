// Text between the host's UTF-8 and the UTF-16 of the Windows API.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// UTF-8 as UTF-16; each byte that is not part of well-formed UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);

// UTF-16 as UTF-8; every unpaired surrogate becomes U+FFFD.
std::string from_wide(std::wstring_view utf16);

// The text a Windows call writes into a buffer: `call(buffer, size)` answers the length it
// wrote, a length of at least `size` when the buffer was too small (the size it needs, or
// `size` itself for calls that cut the text short), or 0 on failure. The buffer grows until
// the text fits. Nothing on failure; GetLastError tells why.
std::optional<std::wstring> text_of_call(const std::function<DWORD(wchar_t* buffer, DWORD size)>& call);

}  // namespace corvane::platform
