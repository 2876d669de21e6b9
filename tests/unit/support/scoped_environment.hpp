// Environment variables changed for one test, put back afterwards.
#pragma once

#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/wide_text.hpp"
#endif

namespace corvane::testing {

// Sets environment variables for the life of the object, then puts the old values back.
class ScopedEnvironment {
public:
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) put(name, value);
    }
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.contains(name)) saved_[name] = get(name);
        put(name, value);
    }
    void unset(const std::string& name) { set(name, std::nullopt); }

private:
#ifdef _WIN32
    // The wide variables: what the host reads and children inherit, in any letters.
    static std::optional<std::string> get(const std::string& name) {
        const std::wstring wide_name = platform::to_wide(name);
        ::SetLastError(ERROR_SUCCESS);
        DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
        if (size == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        std::wstring value(size, L'\0');
        value.resize(::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size));
        return platform::from_wide(value);
    }
    static void put(const std::string& name, const std::optional<std::string>& value) {
        ::SetEnvironmentVariableW(platform::to_wide(name).c_str(), value ? platform::to_wide(*value).c_str() : nullptr);
    }
#else
    static std::optional<std::string> get(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        return old ? std::optional<std::string>(old) : std::nullopt;
    }
    static void put(const std::string& name, const std::optional<std::string>& value) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
#endif

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace corvane::testing
