// The icon every window of the application shows unless it sets its own.
#pragma once

#include <string_view>

#include "platform/result.hpp"

namespace corvane::shell {

// `png`: the image file's bytes. Applies to windows that already exist as well.
Result<void> set_default_window_icon(std::string_view png);

}  // namespace corvane::shell
