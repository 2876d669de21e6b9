// The application's icon on its windows.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "common/result.hpp"

namespace corvane::shell {

// `png`: the image file's bytes. Becomes the icon of `window` and the default of every
// window made later (the file chooser); call it before `window` is shown.
Result<void> set_window_icon(GtkWindow* window, std::string_view png);

}  // namespace corvane::shell
