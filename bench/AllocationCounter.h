#pragma once
// Counts every allocation of the process, for benchmarks whose target is "no allocation": the
// global operator new and delete replaced, over malloc and free. Include it in exactly one file
// of a benchmark executable (it defines the operators), then read the count around the work:
//
//   const long before = allocationsSoFar();
//   step();
//   state.counters["allocs"] = double(allocationsSoFar() - before);
#include <atomic>
#include <cstdlib>
#include <new>

// The operators below pair malloc with free themselves; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace allocation_counter {
inline std::atomic<long> count{0};
}

inline long allocationsSoFar() { return allocation_counter::count.load(std::memory_order_relaxed); }

void* operator new(std::size_t n) {
    allocation_counter::count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
