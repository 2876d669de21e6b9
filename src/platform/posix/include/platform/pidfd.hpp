// glibc 2.36's <sys/pidfd.h> lacks the C linkage block, so C++ would look for mangled names.
#pragma once

extern "C" {
#include <sys/pidfd.h>
}
