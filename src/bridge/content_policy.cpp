#include "bridge/content_policy.hpp"

#include <glib.h>

#include <vector>

namespace corvane::bridge {

std::string script_hash_source(std::string_view script) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()), static_cast<gssize>(script.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* encoded = g_base64_encode(digest, length);
    std::string source = std::string("'sha256-") + encoded + "'";
    g_free(encoded);
    return source;
}

std::string policy_with_script_sources(std::string_view policy, const std::vector<std::string>& sources) {
    std::string result(policy);
    const std::string directive = "script-src";
    auto start = result.find(directive);
    if (start == std::string::npos || sources.empty()) return result;
    auto end = result.find(';', start);
    if (end == std::string::npos) end = result.size();
    std::string extra;
    for (const auto& source : sources) extra += " " + source;
    result.insert(end, extra);
    return result;
}

}  // namespace corvane::bridge
