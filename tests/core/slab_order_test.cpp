// Memory handed out after scattered frees: the slabs' cells and the handle table's slots come
// back lowest first once many were freed out of order, so what is made next lies in order (a
// world rebuilt from cells freed here and there would otherwise be walked and torn down at one
// cache miss an object).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/Handle.h"
#include "core/Slab.h"

using namespace eng;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSlabsPassThrough = true;  // every cell comes from the global allocator there
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSlabsPassThrough = true;
#else
constexpr bool kSlabsPassThrough = false;
#endif
#else
constexpr bool kSlabsPassThrough = false;
#endif

// An object that only holds a handle, for the table's order.
struct Bare : EngineObject {};

}  // namespace

TEST(SlabOrder, CellsAndHandlesFreedInAScatteredOrderComeBackInOrder) {
    constexpr int kCount = 4096;
    std::mt19937 rng(5);
    // A size no engine kind of this test uses: its free list holds only these cells.
    constexpr std::size_t kBytes = 1000;
    std::vector<void*> cells;
    for (int i = 0; i < kCount; ++i) cells.push_back(slab::allocate(kBytes));
    std::shuffle(cells.begin(), cells.end(), rng);
    for (void* c : cells) slab::release(c, kBytes);
    cells.clear();
    for (int i = 0; i < kCount; ++i) cells.push_back(slab::allocate(kBytes));
    if (!kSlabsPassThrough) {
        EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end(), std::less<void*>()))
            << "cells freed in a scattered order were handed out in that order";
    }
    for (void* c : cells) slab::release(c, kBytes);

    std::vector<std::unique_ptr<Bare>> objects;
    for (int i = 0; i < kCount; ++i) objects.push_back(std::make_unique<Bare>());
    std::shuffle(objects.begin(), objects.end(), rng);
    objects.clear();
    for (int i = 0; i < kCount; ++i) objects.push_back(std::make_unique<Bare>());
    std::vector<std::uint32_t> slots;
    for (auto& o : objects) slots.push_back(o->handle().index);
    EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end())) << "handle slots freed out of order came back out of order";
    // A handle of the first round never finds an object of the second.
    for (auto& o : objects) EXPECT_EQ(HandleTable::resolve(o->handle()), o.get());
}
