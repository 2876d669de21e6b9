#include "discovery/probe_group.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

namespace corvane::discovery {

namespace {

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::string("Engine probe failed: ") + e.what();
    } catch (...) {
        return "Engine probe failed";
    }
}

}  // namespace

asio::awaitable<GroupResults> run_probe_group(asio::any_io_executor executor, const std::vector<ProbeTask>& tasks,
                                              const EngineProber& probe) {
    // The probes are made here, in the caller's frame: the initiation below must not look at
    // `tasks` or `probe` once the last probe has started, since that probe may end on another
    // worker at once and resume the caller, which then frees them.
    std::vector<asio::awaitable<ProbeOutcome>> probes;
    probes.reserve(tasks.size());
    for (std::size_t position = 0; position < tasks.size(); ++position) {
        probes.push_back(probe(tasks[position].path, tasks[position].source, position));
    }
    auto results = co_await asio::async_initiate<const asio::use_awaitable_t<>, void(GroupResults)>(
        // The executor is the initiation's own copy: the last probe to end may resume the
        // caller, whose frame holds the arguments, while later probes are still being spawned.
        // NOLINTNEXTLINE(performance-unnecessary-value-param)
        [](auto handler, asio::any_io_executor executor, std::vector<asio::awaitable<ProbeOutcome>> probes) {
            using Handler = decltype(handler);
            // The tasks end on any worker thread; the last one to end resumes the caller.
            // What this initiation reads after starting a probe is its own: its arguments,
            // moved here, and `shared`.
            struct Shared {
                std::mutex mutex;
                std::size_t remaining = 0;
                GroupResults results;
                std::optional<Handler> handler;
            };
            auto shared = std::make_shared<Shared>();
            shared->remaining = probes.size();
            shared->handler.emplace(std::move(handler));
            auto finish = [shared, executor](std::unique_lock<std::mutex>& lock) {
                Handler done = std::move(*shared->handler);
                GroupResults results = std::move(shared->results);
                lock.unlock();
                auto resume_on = asio::get_associated_executor(done, executor);
                asio::post(resume_on, [done = std::move(done), results = std::move(results)]() mutable {
                    std::move(done)(std::move(results));
                });
            };
            if (probes.empty()) {
                std::unique_lock lock(shared->mutex);
                finish(lock);
                return;
            }
            for (auto& task : probes) {
                asio::co_spawn(executor, std::move(task),
                               [shared, finish](const std::exception_ptr& error, ProbeOutcome outcome) {
                                   std::unique_lock lock(shared->mutex);
                                   if (error) shared->results.failures.push_back(describe(error));
                                   else shared->results.outcomes.push_back(std::move(outcome));
                                   if (--shared->remaining == 0) finish(lock);
                               });
            }
        },
        asio::use_awaitable, executor, std::move(probes));
    // Each task has a position of its own, so a plain sort keeps the tasks' order. (A stable
    // sort would instantiate libstdc++ 12's deprecated temporary buffer.)
    std::ranges::sort(results.outcomes, std::less{}, &ProbeOutcome::position);
    co_return results;
}

}  // namespace corvane::discovery
