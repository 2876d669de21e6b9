/*
 * Hands asset bytes back unchanged, so the encoded form equals the input.
 */
#include "support/asset_encoding.hpp"

namespace corvane::context {

std::string encode_asset(const std::string& bytes) { return bytes; }

}  // namespace corvane::context
