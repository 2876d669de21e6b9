// The content security policy sent with every HTML page, with the hash of the script the
// shell itself injects added to script-src.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::bridge {

// "'sha256-<base64>'" for the SHA-256 digest of a script's text (the window layer computes
// the digest with its system's own means).
std::string script_hash_source(std::span<const unsigned char> sha256_digest);

// Standard base64 (RFC 4648, with padding).
std::string base64(std::span<const unsigned char> bytes);

// Adds the extra sources to the script-src directive of `policy`.
std::string policy_with_script_sources(std::string_view policy, const std::vector<std::string>& sources);

}  // namespace corvane::bridge
