#include "context/asset_table.hpp"

namespace corvane::context {

// The embed step's "stored" tables hold the bytes themselves.
std::optional<std::string> decode_asset(const AssetEntry& entry) {
    if (entry.compressed_size != entry.decoded_size) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(entry.compressed), entry.compressed_size);
}

}  // namespace corvane::context
