/*
 * Looks up embedded files by URL path and decodes them on request. resolve normalizes the path and
 * tries its fallbacks through get, which finds the entry by binary search and hands it to
 * decode_asset. Decoded bytes are not kept here, so a repeated request decodes again.
 */
#include "context/asset_table.hpp"

#include <algorithm>
#include <functional>

namespace corvane::context {

std::string normalize_asset_path(std::string_view requested_path) {
    std::string path;
    path.reserve(requested_path.size() + 1);
    if (requested_path.empty() || (requested_path.front() != '/' && requested_path.front() != '\\'))
        path.push_back('/');
    // For example, docs\a becomes /docs/a, while \docs becomes /docs with no second slash.
    for (char c : requested_path) path.push_back(c == '\\' ? '/' : c);
    return path;
}

std::string content_type_for(std::string_view path) {
    auto ends_with = [&](std::string_view suffix) {
        return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
    };
    if (ends_with(".html")) return "text/html";
    if (ends_with(".css")) return "text/css";
    if (ends_with(".js") || ends_with(".mjs")) return "text/javascript";
    if (ends_with(".json")) return "application/json";
    if (ends_with(".svg")) return "image/svg+xml";
    if (ends_with(".png")) return "image/png";
    if (ends_with(".ico")) return "image/x-icon";
    if (ends_with(".woff2")) return "font/woff2";
    return "application/octet-stream";
}

const AssetEntry* AssetProvider::find(std::string_view asset_path) const {
    // The search yields the first path not less than the key, which may be a neighbour or the end,
    // hence the equality test below.
    auto it = std::ranges::lower_bound(table_.entries, asset_path, std::less{}, &AssetEntry::path);
    if (it == table_.entries.end() || it->path != asset_path) return nullptr;
    return &*it;
}

std::optional<std::string> AssetProvider::get(std::string_view asset_path) const {
    const AssetEntry* entry = find(asset_path);
    if (!entry) return std::nullopt;
    return decode_asset(*entry);
}

std::optional<ServedAsset> AssetProvider::resolve(std::string_view requested_path) const {
    const std::string base = normalize_asset_path(requested_path);
    // A request for /settings tries /settings, /settings.html, /settings/index.html and
    // /index.html in turn; a candidate that is missing or does not decode gives way to the next.
    const std::string candidates[] = {base, base + ".html", base + "/index.html", "/index.html"};
    for (const auto& candidate : candidates) {
        if (auto bytes = get(candidate)) {
            // The type follows the candidate, so /settings answered by /index.html is text/html.
            return ServedAsset{candidate, content_type_for(candidate), std::move(*bytes)};
        }
    }
    return std::nullopt;
}

}  // namespace corvane::context
