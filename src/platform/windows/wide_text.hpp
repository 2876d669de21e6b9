// Text between the host's UTF-8 and the UTF-16 of the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// UTF-8 as UTF-16; each byte that is not part of well-formed UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);

// UTF-16 as UTF-8; every unpaired surrogate becomes U+FFFD.
std::string from_wide(std::wstring_view utf16);

}  // namespace corvane::platform
