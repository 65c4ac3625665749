#include "core/Slab.h"

#include <cstdint>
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
    std::byte* next = nullptr;  // the rest of the newest block
    std::byte* end = nullptr;
};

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
    if (FreeCell* cell = c.free) {
        c.free = cell->next;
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
#endif
}

}  // namespace eng::slab
