#include "core/Handle.h"

#include <algorithm>
#include <functional>

namespace eng {

std::vector<HandleTable::Slot>& HandleTable::slots() {
    static std::vector<Slot> s;
    return s;
}

std::vector<std::uint32_t>& HandleTable::freeSlots() {
    static std::vector<std::uint32_t> f;
    return f;
}

namespace {
// Slots released since the free list was last put in order (see acquire).
std::size_t releasedUnordered = 0;
}  // namespace

Handle HandleTable::acquire(EngineObject* object) {
    auto& s = slots();
    auto& f = freeSlots();
    std::uint32_t index;
    // As the slabs do with their cells (core/Slab.cpp): after many scattered releases the free
    // slots are handed out lowest first again, so the slots of objects made one after another
    // lie one after another.
    if (releasedUnordered >= 1024 && releasedUnordered * 2 >= f.size()) {
        std::sort(f.begin(), f.end(), std::greater<std::uint32_t>());
        releasedUnordered = 0;
    }
    if (!f.empty()) {
        index = f.back();
        f.pop_back();
    } else {
        s.push_back({});
        index = static_cast<std::uint32_t>(s.size() - 1);
    }
    s[index].object = object;
    return {index + 1, s[index].generation};
}

void HandleTable::release(Handle handle) {
    if (handle.index == 0) return;
    auto& slot = slots()[handle.index - 1];
    if (slot.generation != handle.generation) return;
    slot.object = nullptr;
    ++slot.generation;
    freeSlots().push_back(handle.index - 1);
    ++releasedUnordered;
}

}  // namespace eng
