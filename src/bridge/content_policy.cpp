/*
 * Formats a script's digest as a policy source and splices such sources into the text of a policy.
 * The base64 encoder gives the digest its printable form.
 */
#include "bridge/content_policy.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace corvane::bridge {

std::string base64(std::span<const unsigned char> bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = std::uint32_t{bytes[at]} << 16;
        if (count > 1) group |= std::uint32_t{bytes[at + 1]} << 8;
        if (count > 2) group |= bytes[at + 2];
        for (std::size_t digit = 0; digit < 4; ++digit) {
            // A group of n bytes yields n + 1 digits, then padding. The single byte 0x4D becomes
            // 0x4D0000, whose digits 19 and 16 give "TQ==".
            text += digit <= count ? alphabet[(group >> (18 - 6 * digit)) & 0x3F] : '=';
        }
    }
    return text;
}

std::string script_hash_source(std::span<const unsigned char> sha256_digest) {
    return "'sha256-" + base64(sha256_digest) + "'";
}

std::string policy_with_script_sources(std::string_view policy, const std::vector<std::string>& sources) {
    std::string result(policy);
    const std::string directive = "script-src";
    auto start = result.find(directive);
    if (start == std::string::npos || sources.empty()) return result;
    auto end = result.find(';', start);
    // A directive that closes the policy may lack its semicolon; the sources then go at the very
    // end.
    if (end == std::string::npos) end = result.size();
    std::string extra;
    // Each source brings its own leading space, which parts it from what stands before.
    for (const auto& source : sources) extra += " " + source;
    result.insert(end, extra);
    return result;
}

}  // namespace corvane::bridge
