// Numbered jobs on several threads: each runs once, and a failure reported
// is the one a single thread would have met.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "export/mesh/parallel_jobs.h"
#include "tree/error.h"

namespace vimble {
namespace {

TEST(ParallelJobs, EveryJobRunsOnceOnAThreadOfItsOwnNumber) {
    for (const unsigned workers : {1u, 3u, 8u}) {
        std::vector<std::atomic<int>> runs(50);
        std::atomic<bool> worker_in_range{true};
        runJobs(runs.size(), workers, [&](std::size_t index, unsigned worker) {
            ++runs[index];
            if (worker >= jobThreads(workers, runs.size()))
                worker_in_range = false;
        });
        for (const auto& r : runs)
            EXPECT_EQ(r.load(), 1) << workers << " workers";
        EXPECT_TRUE(worker_in_range);
    }
}

TEST(ParallelJobs, TheLowestFailingJobsErrorIsThrownWhicheverFailsFirst) {
    // Job 2 fails late, job 5 at once: a single thread would have met job
    // 2's failure, and so must several.
    for (const unsigned workers : {1u, 2u, 8u}) {
        std::string thrown;
        try {
            runJobs(8, workers, [](std::size_t index, unsigned) {
                if (index == 2) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    throw Error("job 2");
                }
                if (index == 5)
                    throw Error("job 5");
            });
        } catch (const Error& e) {
            thrown = e.what();
        }
        EXPECT_EQ(thrown, "job 2") << workers << " workers";
    }
}

}  // namespace
}  // namespace vimble
