#include "platform/signals.hpp"

namespace corvane::platform {

// Windows has no such signal: a write to a pipe whose reader has gone already fails as a value.
void ignore_sigpipe() {}

}  // namespace corvane::platform
