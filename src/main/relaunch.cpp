// The restart: a new instance of this program, started just before the old one exits.
// Re-executing in place would carry over open descriptors and leave the web view's helper
// processes behind.
#include <cstdio>

#include "main/relaunch.hpp"
#include "platform/own_executable.hpp"
#include "platform/process_spawn.hpp"

namespace corvane::desktop {

void relaunch_self() {
    platform::SpawnOptions options;
    // Resolved at start-up: an update may since have replaced the file on disk.
    options.program = platform::own_executable();
    options.stdin_stream = platform::Stdio::null_device();
    options.end_on_release = false;
    auto started = options.program.empty()
                       ? Result<platform::ChildProcess>(fail(platform::own_executable_unknown_text()))
                       : platform::spawn_process(options);
    if (!started) std::fprintf(stderr, "Cannot restart Corvane: %s\n", started.error().c_str());
}

}  // namespace corvane::desktop
