#include <brotli/decode.h>

#include "context/asset_table.hpp"

namespace corvane::context {

std::optional<std::string> decode_asset(const AssetEntry& entry) {
    std::string decoded(entry.decoded_size, '\0');
    std::size_t decoded_size = decoded.size();
    auto status = BrotliDecoderDecompress(entry.compressed_size, entry.compressed, &decoded_size,
                                          reinterpret_cast<uint8_t*>(decoded.data()));
    // The table is produced at build time from the same bytes; a failure here is a broken build.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.decoded_size) return std::nullopt;
    return decoded;
}

}  // namespace corvane::context
