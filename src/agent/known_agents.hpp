// Well-known ACP agents and the arguments that start each in its ACP mode, offered by name
// when their program is on PATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"

namespace corvane::agent {

struct KnownAgent {
    std::string_view id;
    std::string_view name;
    std::string_view program;
    std::vector<std::string_view> args;
};

const std::vector<KnownAgent>& known_agents();

struct FoundAgent {
    std::string id;
    std::string name;
    std::string command;  // the program's full path, as found
    std::vector<std::string> args;
};

// The known agents whose program is an executable file in a folder of `path_variable`, in
// table order; the first folder holding a program wins.
std::vector<FoundAgent> find_known_agents(const std::optional<std::string>& path_variable);

}  // namespace corvane::agent
