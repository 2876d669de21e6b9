/*
 * Posted functions gather in a mutex-guarded vector, which one idle callback on GLib's default
 * main context empties a batch at a time.
 */
#include "shell/main_queue.hpp"

#include <glib.h>

#include <mutex>
#include <vector>

#include "common/callback_guard.hpp"

namespace corvane::shell {

namespace {

std::mutex queue_mutex;
// A vector, whose empty construction cannot throw before main (a deque's allocates).
std::vector<std::function<void()>> queue;
bool flush_pending = false;

gboolean flush(gpointer) {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(queue_mutex);
        batch.swap(queue);
        flush_pending = false;
    }
    // Run with the lock released, since a task may itself call post_to_main; what it posts waits
    // for the next flush.
    for (auto& fn : batch) (void)platform::run_guarded("main-thread task", fn);
    return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_main(std::function<void()> fn) {
    std::lock_guard lock(queue_mutex);
    queue.push_back(std::move(fn));
    // Three posts before a flush add one idle source, not three.
    if (!flush_pending) {
        flush_pending = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, flush, nullptr, nullptr);
    }
}

}  // namespace corvane::shell
