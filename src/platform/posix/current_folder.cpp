/*
 * Asks the system for the working folder; on failure the result carries the error's text.
 */
#include "platform/current_folder.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os_error.hpp"

namespace corvane::platform {

Result<std::string> current_folder() {
    // A null buffer makes getcwd allocate one that fits, freed below.
    char* here = ::getcwd(nullptr, 0);
    if (!here) return fail(os_error_text(errno));
    std::string folder(here);
    std::free(here);
    return folder;
}

}  // namespace corvane::platform
