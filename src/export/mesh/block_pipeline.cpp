#include "export/mesh/block_pipeline.h"

#include <algorithm>
#include <cassert>

#include "export/plant_cancel.h"

namespace vimble {

namespace {

// The walk only plans the runs and the writer mostly waits on the system,
// so every core but one meshes and formats. Past 16 the disk is the limit
// on any machine. A machine of one core does it all on the caller's thread.
unsigned pickWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 1)
        return kCallerThreadOnly;
    // 0 says the count is not known: two threads harm no machine.
    return std::clamp(cores > 1 ? cores - 1 : 2u, 2u, 16u);
}

}  // namespace

void ByteBlock::reserve(std::size_t n) {
    // Grows by half rather than double: a block's storage is kept from
    // job to job, so its slack stays in memory for the whole export.
    auto bigger = std::make_unique_for_overwrite<char[]>(n);
    if (size_ > 0)
        std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = n;
}

BlockPipeline::BlockPipeline(SafeFileWriter& file, unsigned workers)
    : out_([&file](const ByteBlock& b) { file.write(b.data(), b.size()); }) {
    start(workers);
}

BlockPipeline::BlockPipeline(Destination out, unsigned workers, Destination side)
    : out_(std::move(out)), side_(std::move(side)) {
    assert(out_);
    start(workers);
}

void BlockPipeline::start(unsigned workers) {
    const unsigned n = workers == kMachineWorkers ? pickWorkers() : workers;
    if (n == kCallerThreadOnly)
        return;
    workers_ = n;
    // A block for every worker, the one the writer holds, and a few that
    // wait their turn or that the walk fills meanwhile: every worker stays
    // busy, and the memory in flight is fixed whatever the tree.
    slots_.resize(n + 4);
    threads_.reserve(n + 1);
    threads_.emplace_back([this] { runWriter(); });
    for (unsigned i = 0; i < n; ++i)
        threads_.emplace_back([this] { runWorker(); });
}

BlockPipeline::~BlockPipeline() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    block_done_.notify_all();
    slot_free_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void BlockPipeline::stopWhen(const std::atomic<bool>* cancel) {
    const std::lock_guard lock(mutex_);
    assert(submitted_ == 0 && "the flag is given before the first block");
    cancel_ = cancel;
}

void BlockPipeline::rethrowFailure() {
    if (failure_)
        std::rethrow_exception(failure_);
    stopIfCancelled(cancel_);
}

void BlockPipeline::deliver(Slot& s) {
    out_(s.bytes);
    if (!s.side.empty()) {
        assert(side_ && "a side block needs a side destination");
        side_(s.side);
    }
}

void BlockPipeline::submit(Job job) {
    assert(job);
    submit(SplitJob([job = std::move(job)](ByteBlock& out, ByteBlock&) { job(out); }));
}

void BlockPipeline::submit(SplitJob job) {
    assert(job);
    if (threads_.empty()) {
        stopIfCancelled(cancel_);
        inline_.bytes.clear();
        inline_.side.clear();
        job(inline_.bytes, inline_.side);
        deliver(inline_);
        return;
    }
    std::unique_lock lock(mutex_);
    slot_free_.wait(lock, [this] { return failure_ || submitted_ - written_ < slots_.size(); });
    rethrowFailure();
    slot(submitted_).job = std::move(job);
    ++submitted_;
    lock.unlock();
    work_ready_.notify_one();
}

void BlockPipeline::submitBytes(ByteBlock& bytes) {
    if (threads_.empty()) {
        stopIfCancelled(cancel_);
        out_(bytes);
        bytes.clear();
        return;
    }
    std::unique_lock lock(mutex_);
    slot_free_.wait(lock, [this] { return failure_ || submitted_ - written_ < slots_.size(); });
    rethrowFailure();
    // A slot without a job is done as it is; the workers pass it by.
    Slot& s = slot(submitted_);
    s.bytes.swap(bytes);
    bytes.clear();
    s.side.clear();
    s.done = true;
    ++submitted_;
    lock.unlock();
    block_done_.notify_all();
}

void BlockPipeline::drain() {
    if (threads_.empty()) {
        // A flag set after the last block still stops the file's commit.
        stopIfCancelled(cancel_);
        return;
    }
    std::unique_lock lock(mutex_);
    slot_free_.wait(lock, [this] { return failure_ || written_ == submitted_; });
    rethrowFailure();
}

bool BlockPipeline::jobWaiting() {
    // Blocks handed over ready need no worker: they may even be written
    // before a worker looks, so the claim starts at the first unwritten one.
    claimed_ = std::max(claimed_, written_);
    while (claimed_ < submitted_ && !slot(claimed_).job)
        ++claimed_;
    return claimed_ < submitted_;
}

void BlockPipeline::runWorker() {
    for (;;) {
        std::unique_lock lock(mutex_);
        work_ready_.wait(lock, [this] { return stopping_ || failure_ || jobWaiting(); });
        if (stopping_ || failure_)
            return;
        const uint64_t seq = claimed_++;
        Slot& s = slot(seq);
        lock.unlock();
        // The slot is this worker's alone until it is marked done: the
        // writer waits for that, and the walk for the slot to be written.
        s.bytes.clear();
        s.side.clear();
        try {
            // A job not begun when the plant is cancelled is not worth its time.
            stopIfCancelled(cancel_);
            s.job(s.bytes, s.side);
        } catch (...) {
            // Kept with the block: the writer reports it when it comes to
            // the block, unless an earlier block failed first.
            s.failed = std::current_exception();
        }
        lock.lock();
        s.done = true;
        lock.unlock();
        block_done_.notify_all();
    }
}

void BlockPipeline::runWriter() {
    for (;;) {
        std::unique_lock lock(mutex_);
        block_done_.wait(lock, [this] {
            return stopping_ || failure_ || (written_ < submitted_ && slot(written_).done);
        });
        if (stopping_ || failure_)
            return;
        Slot& s = slot(written_);
        std::exception_ptr failed = std::move(s.failed);
        s.failed = nullptr;
        lock.unlock();
        if (!failed && plantCancelled(cancel_))
            failed = std::make_exception_ptr(PlantCancelled());
        if (!failed) {
            try {
                deliver(s);
            } catch (...) {
                failed = std::current_exception();  // handed to the walk's thread below
            }
        }
        lock.lock();
        s.done = false;
        s.job = nullptr;
        ++written_;
        if (failed)
            failure_ = failed;
        lock.unlock();
        slot_free_.notify_all();
        if (failed)
            work_ready_.notify_all();
    }
}

}  // namespace vimble
