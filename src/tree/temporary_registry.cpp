#include "tree/temporary_registry.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
#include <filesystem>
#include <utility>

namespace vimble {

namespace {

// Enough for every file of an OBJ model with its pictures, the window's
// staging folder with its files, and a few cancelled plants still running.
constexpr std::size_t kSlots = 64;
// The longest path the system takes (PATH_MAX on Linux).
constexpr std::size_t kNameBytes = 4096;
// How long a handler waits for a slot being filled, in turns given up to
// the thread filling it; that thread has only a few system calls to make.
constexpr int kFillingWaits = 1 << 20;

enum SlotState : int {
    kFree,      // may be claimed
    kFilling,   // its owner makes the temporary and writes the name
    kLive,      // the handler may remove the name
    kRemoving,  // taken by the handler; never used again, the program is ending
};

struct Slot {
    std::atomic<int> state{kFree};
    TemporaryKind kind = TemporaryKind::kFile;
    std::array<char, kNameBytes> name{};
};

// A lock-free atomic is all a signal handler may touch besides the names.
static_assert(std::atomic<int>::is_always_lock_free);

// The table is the program's one piece of shared mutable state: a signal
// handler receives no argument, so what it removes must be where it can find
// it without one. Every access goes through the slots' atomic states.
constinit std::array<Slot, kSlots> table{};

// While a slot is being filled, no handler may run on the thread filling
// it: a handler elsewhere waits for the slot, which could not then be
// completed. So this thread takes no signal meanwhile.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t old_;
};

int claimSlot() {
    for (std::size_t i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (table[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
            return static_cast<int>(i);
    }
    return -1;
}

// Completes a claimed slot with `path`, made absolute; gives the slot, or
// -1 (the slot freed) when the name does not fit.
int fillSlot(int slot, const std::string& path, TemporaryKind kind) {
    if (slot < 0)
        return -1;
    Slot& s = table[static_cast<std::size_t>(slot)];
    std::error_code error;
    const std::string absolute =
        path.empty() ? std::string() : std::filesystem::absolute(path, error).string();
    if (path.empty() || error || absolute.size() >= kNameBytes) {
        s.state.store(kFree, std::memory_order_release);
        return -1;
    }
    std::memcpy(s.name.data(), absolute.c_str(), absolute.size() + 1);
    s.kind = kind;
    // The name is complete before the handler can see the slot live.
    s.state.store(kLive, std::memory_order_release);
    return slot;
}

void removeAll(TemporaryKind kind) noexcept {
    for (Slot& slot : table) {
        // sched_yield() is a bare system call, holding no lock of the C
        // library, like the unlink() and rmdir() below.
        for (int waits = 0;
             slot.state.load(std::memory_order_acquire) == kFilling && waits < kFillingWaits;
             ++waits)
            ::sched_yield();
        if (slot.state.load(std::memory_order_acquire) != kLive || slot.kind != kind)
            continue;
        int expected = kLive;
        if (!slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire))
            continue;
        if (kind == TemporaryKind::kFile)
            ::unlink(slot.name.data());
        else
            ::rmdir(slot.name.data());
    }
}

}  // namespace

RegisteredTemporary::RegisteredTemporary(const std::string& path, TemporaryKind kind) {
    assert(!path.empty());
    const SignalsHeld held;
    slot_ = fillSlot(claimSlot(), path, kind);
}

RegisteredTemporary::RegisteredTemporary(TemporaryKind kind,
                                         const std::function<std::string()>& make) {
    const SignalsHeld held;
    const int slot = claimSlot();
    const std::string made = make();
    slot_ = fillSlot(slot, made, kind);
}

RegisteredTemporary::RegisteredTemporary(RegisteredTemporary&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

RegisteredTemporary& RegisteredTemporary::operator=(RegisteredTemporary&& other) noexcept {
    if (this != &other) {
        forget();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

void RegisteredTemporary::forget() noexcept {
    if (slot_ < 0)
        return;
    int expected = kLive;
    // A slot the handler has taken stays taken: the program is ending.
    table[static_cast<std::size_t>(slot_)].state.compare_exchange_strong(expected, kFree,
                                                                         std::memory_order_release);
    slot_ = -1;
}

void removeRegisteredTemporaries() noexcept {
    removeAll(TemporaryKind::kFile);
    removeAll(TemporaryKind::kFolder);
}

}  // namespace vimble
