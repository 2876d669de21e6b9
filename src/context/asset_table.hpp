// The front end compiled into the executable: files keyed by their URL path, Brotli-compressed
// (or stored as they are where the build has no Brotli decoder).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::context {

struct AssetEntry {
    std::string_view path;  // absolute URL path, beginning with "/"
    const unsigned char* compressed;
    std::size_t compressed_size;
    std::size_t decoded_size;
};

// Sorted by path, so a lookup is one binary search over string views: no allocation
// happens before a key matches.
struct AssetTable {
    std::span<const AssetEntry> entries;
};

struct ServedAsset {
    std::string path;          // the asset path that answered
    std::string content_type;  // by the served asset's extension
    std::string bytes;         // decoded
};

class AssetProvider {
public:
    explicit AssetProvider(AssetTable table) : table_(table) {}

    // The decoded bytes of the asset at exactly this asset path, or nothing.
    std::optional<std::string> get(std::string_view asset_path) const;

    // A requested URL path resolved with the fallbacks: P, P.html, P/index.html, then the page.
    std::optional<ServedAsset> resolve(std::string_view requested_path) const;

    std::size_t size() const { return table_.entries.size(); }

private:
    const AssetEntry* find(std::string_view asset_path) const;
    AssetTable table_;
};

// The entry's bytes as the embed step read them; nothing when they do not decode. One
// decoder per build: Brotli, or stored bytes where the build has no Brotli decoder.
std::optional<std::string> decode_asset(const AssetEntry& entry);

// "/" added in front when missing; a backslash counts as a separator.
std::string normalize_asset_path(std::string_view requested_path);
std::string content_type_for(std::string_view path);

}  // namespace corvane::context
