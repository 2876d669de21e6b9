// The process environment through the wide API: variable names and values may hold any
// Unicode text, which the narrow environment would turn into the ANSI code page.
// Windows names are case-insensitive ("Path" is PATH), while lookups here compare bytes:
// each name is kept with its ASCII letters in upper case, the form the host asks for.
#include "platform/environment.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

Environment Environment::from_process() {
    Environment env;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block) return env;
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // Entries such as "=C:=C:\work" (the current folder of each drive) begin with "=".
        auto equals = text.find(L'=', 1);
        if (equals == std::wstring_view::npos || text.front() == L'=') continue;
        std::string name = from_wide(text.substr(0, equals));
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        if (!env.contains(name)) env.set(std::move(name), from_wide(text.substr(equals + 1)));
    }
    ::FreeEnvironmentStringsW(block);
    return env;
}

}  // namespace corvane::platform
