// Runs work on the GTK thread, in the order it was posted, from any thread.
#pragma once

#include <functional>

namespace corvane::shell {

void post_to_main(std::function<void()> fn);

}  // namespace corvane::shell
