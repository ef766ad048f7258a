#pragma once
// Numbered jobs on a few threads: the caller's and up to `workers` - 1 more.
// Each job writes only what its number owns, so what they make together is
// the same for any number of threads and any order they run in.

#include <cstddef>
#include <functional>

namespace vimble {

// Runs job(index, worker) for every index below `count`, each once, with
// `worker` below the number of threads so that a job may use scratch kept
// per thread. `workers` 0 takes as many threads as the machine has cores.
// Returns when all have run; the Error of the lowest-numbered job that
// failed, the one a single thread would meet, is thrown again on the
// caller's thread after the others have stopped.
void runJobs(std::size_t count, unsigned workers,
             const std::function<void(std::size_t index, unsigned worker)>& job);

// The number of threads runJobs takes for `workers` and `count` jobs.
unsigned jobThreads(unsigned workers, std::size_t count);

}  // namespace vimble
