// The block pipeline: blocks reach their destinations in the order they
// were given whatever the threads do, the failure reported is that of the
// earliest block, a cancel stops it where it is seen, and the caller's
// thread alone gives the same.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "export/mesh/block_pipeline.h"
#include "export/plant_cancel.h"

namespace vimble {
namespace {

// Jobs that take longer the earlier they come, so that with several
// workers the later blocks are done first.
void slowFirst(int job, int jobs) {
    std::this_thread::sleep_for(std::chrono::microseconds(50 * (jobs - job)));
}

std::string textOf(const ByteBlock& b) {
    return std::string(b.data(), b.size());
}

const unsigned kWorkerCounts[] = {kCallerThreadOnly, 2, 7};

TEST(BlockPipeline, BlocksArriveInTheOrderGiven) {
    for (const unsigned workers : kWorkerCounts) {
        std::string out, side, expected_out, expected_side;
        {
            BlockPipeline pipeline([&out](const ByteBlock& b) { out += textOf(b); }, workers,
                                   [&side](const ByteBlock& b) { side += textOf(b); });
            const int jobs = 60;
            for (int job = 0; job < jobs; ++job) {
                const std::string text = "<" + std::to_string(job) + ">";
                expected_out += text;
                if (job % 3 == 0) {
                    // Bytes ready as they are take their place among the jobs.
                    ByteBlock ready;
                    ready.append(text);
                    pipeline.submitBytes(ready);
                    EXPECT_TRUE(ready.empty());
                    continue;
                }
                if (job % 3 == 1)
                    expected_side += "(" + std::to_string(job) + ")";
                pipeline.submit([job, jobs, text](ByteBlock& b, ByteBlock& s) {
                    slowFirst(job, jobs);
                    b.append(text);
                    if (job % 3 == 1)
                        s.append("(" + std::to_string(job) + ")");
                });
            }
            pipeline.drain();
        }
        EXPECT_EQ(out, expected_out) << workers << " workers";
        EXPECT_EQ(side, expected_side) << workers << " workers";
    }
}

TEST(BlockPipeline, TheEarliestFailureIsReported) {
    // Job 20 fails late, job 30 at once: a single thread meets job 20
    // first, and so must every number of threads.
    for (const unsigned workers : kWorkerCounts) {
        std::string out;
        BlockPipeline pipeline([&out](const ByteBlock& b) { out += textOf(b); }, workers);
        try {
            for (int job = 0; job < 40; ++job)
                pipeline.submit([job](ByteBlock& b) {
                    if (job == 20) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        throw std::runtime_error("job 20");
                    }
                    if (job == 30)
                        throw std::runtime_error("job 30");
                    b.append("x");
                });
            pipeline.drain();
            ADD_FAILURE() << workers << " workers: no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "job 20") << workers << " workers";
        }
        // Nothing of the failed block or after it was written.
        EXPECT_EQ(out, std::string(20, 'x')) << workers << " workers";
    }
}

TEST(BlockPipeline, AFailedWriteIsReported) {
    for (const unsigned workers : kWorkerCounts) {
        int writes = 0;
        BlockPipeline pipeline(
            [&writes](const ByteBlock&) {
                if (++writes == 3)
                    throw std::runtime_error("disk full");
            },
            workers);
        try {
            for (int job = 0; job < 40; ++job)
                pipeline.submit([](ByteBlock& b) { b.append("x"); });
            pipeline.drain();
            ADD_FAILURE() << workers << " workers: no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "disk full") << workers << " workers";
        }
        EXPECT_EQ(writes, 3) << workers << " workers";
    }
}

// A cancel flag set by another thread (here the writer's own, as its third
// block goes out) stops the pipeline there: no block after it is written,
// and the caller learns of it at its next call, whichever it is.
TEST(BlockPipeline, ACancelStopsTheBlocksWhereTheFlagIsSeen) {
    for (const unsigned workers : kWorkerCounts) {
        for (const bool ready_bytes : {false, true}) {
            SCOPED_TRACE(std::to_string(workers) + " workers" +
                         (ready_bytes ? ", ready bytes" : ", jobs"));
            std::atomic<bool> cancel{false};
            int written = 0;
            std::atomic<int> jobs_run{0};
            {
                BlockPipeline pipeline(
                    [&](const ByteBlock&) {
                        if (++written == 3)
                            cancel = true;
                    },
                    workers);
                pipeline.stopWhen(&cancel);
                try {
                    for (int job = 0; job < 1000; ++job) {
                        if (ready_bytes) {
                            ByteBlock bytes;
                            bytes.append("x");
                            pipeline.submitBytes(bytes);
                        } else {
                            pipeline.submit([&jobs_run](ByteBlock& b) {
                                ++jobs_run;
                                b.append("x");
                            });
                        }
                    }
                    pipeline.drain();
                    ADD_FAILURE() << "no failure";
                } catch (const PlantCancelled& e) {
                    EXPECT_STREQ(e.what(), kPlantCancelled);
                }
            }
            EXPECT_EQ(written, 3);
            // The jobs in flight when the flag was set may have run, no
            // more: the walk stopped handing them over.
            if (!ready_bytes) {
                EXPECT_LT(jobs_run, 3 + 20);
            }
        }
    }
}

// A flag set before the first block lets nothing through, and one set
// after the last still stops the caller at drain(), before it commits.
TEST(BlockPipeline, ACancelBeforeOrAfterTheBlocksIsReportedToo) {
    for (const unsigned workers : kWorkerCounts) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        std::atomic<bool> cancel{true};
        int written = 0;
        {
            BlockPipeline pipeline([&](const ByteBlock&) { ++written; }, workers);
            pipeline.stopWhen(&cancel);
            EXPECT_THROW(pipeline.submit([](ByteBlock& b) { b.append("x"); }), PlantCancelled);
        }
        EXPECT_EQ(written, 0);
        cancel = false;
        BlockPipeline pipeline([&](const ByteBlock&) { ++written; }, workers);
        pipeline.stopWhen(&cancel);
        for (int job = 0; job < 5; ++job)
            pipeline.submit([](ByteBlock& b) { b.append("x"); });
        pipeline.drain();
        EXPECT_EQ(written, 5);
        cancel = true;
        EXPECT_THROW(pipeline.drain(), PlantCancelled);
    }
}

}  // namespace
}  // namespace vimble
