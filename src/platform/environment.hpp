// The environment as a value: read once from the process, or built by a test.
// A variable counts as set whenever it is present, an empty value included.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane::platform {

class Environment {
public:
    using Map = std::map<std::string, std::string, std::less<>>;

    Environment() = default;
    Environment(std::initializer_list<std::pair<const std::string, std::string>> entries) : vars_(entries) {}

    // A snapshot of the process environment. A name given twice keeps its first value
    // (what getenv sees); entries without "=" are ignored.
    static Environment from_process();

    // The value when the variable is set (possibly empty), nothing when it is not.
    std::optional<std::string> get(std::string_view name) const;
    // The value when the variable is set and not empty.
    std::optional<std::string> get_non_empty(std::string_view name) const;
    bool contains(std::string_view name) const { return vars_.find(name) != vars_.end(); }

    void set(std::string name, std::string value) { vars_.insert_or_assign(std::move(name), std::move(value)); }
    void unset(std::string_view name);

    const Map& entries() const { return vars_; }

private:
    Map vars_;
};

}  // namespace corvane::platform
