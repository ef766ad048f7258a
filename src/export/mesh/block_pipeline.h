#pragma once
// Turning a tree into file bytes on several cores. A job makes the bytes of
// one block (the writers' jobs mesh a run of branches and spell its rows).
// Worker threads run the jobs side by side, and one writer thread hands the
// results to the file strictly in the order the jobs were given, so the
// file is the same byte for byte whatever the number of threads. Only a
// fixed number of blocks is ever in flight: the memory taken does not grow
// with the tree.
//
// A job may fill a second block beside its own, for a side stream (the COB
// export's leaf spool) that the writer feeds in the same order. A job that
// fails fails the pipeline only once the writer comes to its block, so the
// failure reported is always that of the earliest block, as it would be if
// every job ran one after the other.
//
// A pipeline given a cancel flag stops once the flag is set: no block is
// written after the writer sees it, jobs not yet begun are not run, and
// the next submit() or drain() throws PlantCancelled, so every writer of a
// model stops within a block or two wherever it is.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "export/mesh/plant_workers.h"
#include "tree/safe_file.h"

namespace vimble {

// The bytes of one block. Its storage is kept from block to block and is
// never cleared to zeros first, since every byte handed out is written.
class ByteBlock {
  public:
    // Room for at least `n` more bytes at end(); fill them, then grow().
    char* room(std::size_t n) {
        if (capacity_ - size_ < n)
            reserve(std::max(capacity_ + capacity_ / 2, size_ + n));
        return data_.get() + size_;
    }
    void grow(std::size_t n) { size_ += n; }
    // Sets the size to end at `p`, a pointer into the room handed out.
    void endAt(const char* p) { size_ = static_cast<std::size_t>(p - data_.get()); }
    void append(const void* bytes, std::size_t n) {
        if (n == 0)
            return;  // a block not yet given storage has no room to copy into
        std::memcpy(room(n), bytes, n);
        size_ += n;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void clear() { size_ = 0; }
    void swap(ByteBlock& other) noexcept {
        data_.swap(other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    void reserve(std::size_t n);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class BlockPipeline {
  public:
    // A job appends the bytes of its block to `out`, which arrives empty.
    using Job = std::function<void(ByteBlock& out)>;
    // A job with a side block, which arrives empty too.
    using SplitJob = std::function<void(ByteBlock& out, ByteBlock& side)>;
    // Takes the finished blocks, in order, on the writer thread.
    using Destination = std::function<void(const ByteBlock& block)>;

    // `workers` threads run the jobs (kMachineWorkers picks a number from
    // the cores the machine has; kCallerThreadOnly starts no thread). The
    // file is written only by the pipeline's own writer thread until
    // drain() returns.
    explicit BlockPipeline(SafeFileWriter& file, unsigned workers = kMachineWorkers);
    // Blocks go to `out`, side blocks to `side` (which may be empty when no
    // job fills one).
    BlockPipeline(Destination out, unsigned workers, Destination side = {});
    // Stops the threads; jobs not yet written are dropped (only a failing
    // export ends so).
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // Queues a job, waiting while the blocks in flight fill every slot. The
    // failure of the earliest failing job or write is thrown here or by
    // drain().
    void submit(Job job);
    void submit(SplitJob job);

    // Queues bytes that are ready as they are: `bytes` is swapped into the
    // pipeline and comes back empty, holding the storage of a block already
    // written, so a caller filling blocks itself allocates nothing.
    void submitBytes(ByteBlock& bytes);

    // Waits until every job given so far is in the file, then the caller may
    // write into the file itself again.
    void drain();

    // The formatting threads running (0 when the caller's thread does it all).
    unsigned workers() const { return workers_; }

    // Stops the pipeline once `*cancel` is set by any thread (plant_cancel.h).
    // Given before the first block; `cancel` outlives the pipeline.
    void stopWhen(const std::atomic<bool>* cancel);

  private:
    struct Slot {
        SplitJob job;
        ByteBlock bytes;
        ByteBlock side;
        bool done = false;
        std::exception_ptr failed;  // the job's own failure
    };

    Slot& slot(uint64_t seq) { return slots_[seq % slots_.size()]; }
    void start(unsigned workers);
    void deliver(Slot& s);  // writes a finished slot's blocks
    bool jobWaiting();      // with the lock held
    void runWorker();
    void runWriter();
    void rethrowFailure();  // with the lock held

    Destination out_;
    Destination side_;
    unsigned workers_ = 0;
    Slot inline_;  // the one slot of a pipeline without threads
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable work_ready_;  // a job is waiting for a worker
    std::condition_variable block_done_;  // the next block to write is done
    std::condition_variable slot_free_;   // a slot was written and is free
    uint64_t submitted_ = 0;
    uint64_t claimed_ = 0;
    uint64_t written_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::vector<std::thread> threads_;
};

}  // namespace vimble
