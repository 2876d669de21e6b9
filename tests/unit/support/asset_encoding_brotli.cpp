/*
 * Sizes a buffer for the worst case, compresses into it in one call, then cuts it to the length
 * the encoder wrote back through `size`.
 */
#include <brotli/encode.h>

#include "support/asset_encoding.hpp"

namespace corvane::context {

std::string encode_asset(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                          reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                          reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

}  // namespace corvane::context
