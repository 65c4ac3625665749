#include "core/Slab.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ENG_SLAB_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ENG_SLAB_PASS_THROUGH 1
#endif
#endif

namespace eng::slab {

namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = kLargest / kStep;
constexpr std::size_t kBlockBytes = 64 * 1024;

struct FreeCell {
    FreeCell* next;
};

struct SizeClass {
    FreeCell* free = nullptr;
    std::size_t freeCount = 0;     // cells on the free list
    std::size_t freedUnordered = 0;  // cells released since the list was last put in address order
    std::byte* next = nullptr;  // the rest of the newest block
    std::byte* end = nullptr;
};

// A free list refilled by frees in a scattered order (objects destroyed here and there) would
// hand its cells out in that order, and a world made from it would lie scattered: its walks and
// its teardown then miss the cache at every object. Once many cells came back since the last
// time, and they are at least half of the list, the list is put back in address order; each
// cell is sorted at most once for every time it is freed.
constexpr std::size_t kOrderAfter = 1024;

[[maybe_unused]] void putInAddressOrder(SizeClass& c) {
    std::vector<FreeCell*> cells;
    cells.reserve(c.freeCount);
    for (FreeCell* f = c.free; f; f = f->next) cells.push_back(f);
    std::sort(cells.begin(), cells.end(), std::less<FreeCell*>());
    FreeCell* head = nullptr;
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        (*it)->next = head;
        head = *it;
    }
    c.free = head;
    c.freedUnordered = 0;
}

struct Slabs {
    SizeClass classes[kClasses];
    std::vector<void*> blocks;
};

Slabs& slabs() {
    // Made on first use and never destroyed: static objects of other files may free their
    // components after this file's statics are gone.
    static Slabs* s = new Slabs;
    return *s;
}

std::size_t classOf(std::size_t bytes) { return (bytes + kStep - 1) / kStep - 1; }

}  // namespace

void* allocate(std::size_t bytes) {
#ifdef ENG_SLAB_PASS_THROUGH
    return ::operator new(bytes);
#else
    if (bytes == 0) bytes = 1;
    if (bytes > kLargest) return ::operator new(bytes);
    Slabs& s = slabs();
    SizeClass& c = s.classes[classOf(bytes)];
    if (c.free) {
        if (c.freedUnordered >= kOrderAfter && c.freedUnordered * 2 >= c.freeCount) putInAddressOrder(c);
        FreeCell* cell = c.free;
        c.free = cell->next;
        --c.freeCount;
        return cell;
    }
    const std::size_t cellBytes = (classOf(bytes) + 1) * kStep;
    if (c.next + cellBytes > c.end || !c.next) {
        auto* block = static_cast<std::byte*>(::operator new(kBlockBytes, std::align_val_t{kStep}));
        s.blocks.push_back(block);
        c.next = block;
        c.end = block + kBlockBytes;
    }
    void* cell = c.next;
    c.next += cellBytes;
    return cell;
#endif
}

void release(void* cell, std::size_t bytes) noexcept {
    if (!cell) return;
#ifdef ENG_SLAB_PASS_THROUGH
    (void)bytes;
    ::operator delete(cell);
#else
    if (bytes == 0) bytes = 1;
    if (bytes > kLargest) {
        ::operator delete(cell);
        return;
    }
    SizeClass& c = slabs().classes[classOf(bytes)];
    auto* f = static_cast<FreeCell*>(cell);
    f->next = c.free;
    c.free = f;
    ++c.freeCount;
    ++c.freedUnordered;
#endif
}

}  // namespace eng::slab
