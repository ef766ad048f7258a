#pragma once
// Heap accounting for one benchmark program: replaces the global allocation
// functions so that a benchmark can see the peak heap of a step. Include it
// in exactly one file of a program (every bench/*.cpp is its own program).

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

struct HeapCounters {
    std::atomic<std::size_t> current{0};
    std::atomic<std::size_t> peak{0};
};

HeapCounters& heapCounters() {
    static HeapCounters counters;
    return counters;
}

void* countedAllocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    const std::size_t held = malloc_usable_size(p);
    HeapCounters& c = heapCounters();
    const std::size_t now = c.current.fetch_add(held, std::memory_order_relaxed) + held;
    std::size_t seen = c.peak.load(std::memory_order_relaxed);
    while (now > seen && !c.peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void countedFree(void* p) noexcept {
    if (!p)
        return;
    heapCounters().current.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
    return countedAllocate(size);
}
void* operator new[](std::size_t size) {
    return countedAllocate(size);
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedFree(p);
}
