#include "export/mesh/parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vimble {

unsigned jobThreads(unsigned workers, std::size_t count) {
    unsigned threads = workers;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::size_t>(count, 1, threads));
}

void runJobs(std::size_t count, unsigned workers,
             const std::function<void(std::size_t index, unsigned worker)>& job) {
    const unsigned threads = jobThreads(workers, count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::size_t failed_index = count;
    std::mutex failure_lock;
    const auto work = [&](unsigned worker) {
        for (;;) {
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count || failed.load(std::memory_order_relaxed))
                return;
            try {
                job(index, worker);
            } catch (...) {
                // Kept to be thrown again on the caller's thread: a thread
                // may not let an exception out. Jobs are taken in order, so
                // every job before a failed one has run: the lowest failure
                // is the one a single thread would have met first.
                const std::lock_guard<std::mutex> hold(failure_lock);
                if (index < failed_index) {
                    failure = std::current_exception();
                    failed_index = index;
                }
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned w = 1; w < threads; ++w)
        helpers.emplace_back(work, w);
    work(0);
    for (std::thread& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace vimble
