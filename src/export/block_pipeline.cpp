#include "export/block_pipeline.h"

#include <algorithm>
#include <cassert>

namespace vimble {

namespace {

// The walk and the writer have a core each; the rest format. More than
// eight formatters gain nothing: by then the disk is the limit.
unsigned pickWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 2 ? cores - 2 : 1u, 1u, 8u);
}

}  // namespace

void ByteBlock::reserve(std::size_t n) {
    auto bigger = std::make_unique_for_overwrite<char[]>(n);
    if (size_ > 0)
        std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = n;
}

BlockPipeline::BlockPipeline(SafeFileWriter& file, unsigned workers) : file_(file) {
    const unsigned n = workers == 0 ? pickWorkers() : workers;
    // Two blocks per worker keep every worker busy while the writer holds
    // the oldest; two more let the walk fill the next ones meanwhile.
    slots_.resize(2 * n + 2);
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

void BlockPipeline::rethrowFailure() {
    if (failure_)
        std::rethrow_exception(failure_);
}

void BlockPipeline::submit(Job job) {
    assert(job);
    std::unique_lock lock(mutex_);
    slot_free_.wait(lock, [this] { return failure_ || submitted_ - written_ < slots_.size(); });
    rethrowFailure();
    slot(submitted_).job = std::move(job);
    ++submitted_;
    lock.unlock();
    work_ready_.notify_one();
}

void BlockPipeline::submitBytes(ByteBlock& bytes) {
    std::unique_lock lock(mutex_);
    slot_free_.wait(lock, [this] { return failure_ || submitted_ - written_ < slots_.size(); });
    rethrowFailure();
    // A slot without a job is done as it is; the workers pass it by.
    Slot& s = slot(submitted_);
    s.bytes.swap(bytes);
    bytes.clear();
    s.done = true;
    ++submitted_;
    lock.unlock();
    block_done_.notify_all();
}

void BlockPipeline::drain() {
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
        std::exception_ptr failed;
        s.bytes.clear();
        try {
            s.job(s.bytes);
        } catch (...) {
            failed = std::current_exception();  // handed to the walk's thread below
        }
        lock.lock();
        s.done = true;
        if (failed && !failure_)
            failure_ = failed;
        lock.unlock();
        if (failed) {
            slot_free_.notify_all();
            work_ready_.notify_all();
        }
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
        lock.unlock();
        std::exception_ptr failed;
        try {
            file_.write(s.bytes.data(), s.bytes.size());
        } catch (...) {
            failed = std::current_exception();  // handed to the walk's thread below
        }
        lock.lock();
        s.done = false;
        s.job = nullptr;
        ++written_;
        if (failed && !failure_)
            failure_ = failed;
        lock.unlock();
        slot_free_.notify_all();
        if (failed)
            work_ready_.notify_all();
    }
}

}  // namespace vimble
