#pragma once
// Memory for scene objects and components: blocks of equal cells, one chain of blocks and one
// free list for each size (in steps of 16 bytes, up to kLargest; larger ones come from the
// global allocator).
//
// Why: the world walks its hook lists in the order components joined, and that is mostly the
// order they were made. Cells of one size are handed out one after another, so components made
// one after another lie one after another in memory and a walk reads memory in order instead
// of hopping between objects, names and lists the general allocator puts among them. A freed
// cell is the next one given out for its size, so a world that destroys and makes objects at
// the same rate keeps using the same memory; after many scattered frees the free cells are put
// back in address order, so that what is made next lies in order again.
//
// Rules:
//   - main thread only, like the handle table every engine object registers in;
//   - blocks are kept for the life of the process (a world that shrank keeps its high-water
//     mark, and the next world reuses it);
//   - under AddressSanitizer or ThreadSanitizer every cell comes from the global allocator, so
//     that they still see a use after free or a race.
#include <cstddef>

namespace eng::slab {

inline constexpr std::size_t kLargest = 1024;

void* allocate(std::size_t bytes);
void release(void* cell, std::size_t bytes) noexcept;

/// For the small vectors an object owns (its component list): their buffers come from the slabs
/// too, beside the objects, instead of from the global allocator, which a world's teardown or a
/// large destroy otherwise spends most of its frees in.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(slab::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { slab::release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace eng::slab
