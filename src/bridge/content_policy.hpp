// The content security policy sent with every HTML page, with the hash of the script the
// shell itself injects added to script-src.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::bridge {

// "'sha256-<base64>'" for a script's text.
std::string script_hash_source(std::string_view script);

// Adds the extra sources to the script-src directive of `policy`.
std::string policy_with_script_sources(std::string_view policy, const std::vector<std::string>& sources);

}  // namespace corvane::bridge
