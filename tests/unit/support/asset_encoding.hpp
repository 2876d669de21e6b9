// Bytes in the form the build's embed step gives them: Brotli-compressed, or stored as
// they are in a build without a Brotli decoder (one definition per build).
#pragma once

#include <string>

namespace corvane::context {

std::string encode_asset(const std::string& bytes);

}  // namespace corvane::context
