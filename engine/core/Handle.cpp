/*
 * Hands out handles made of a slot number and a generation, and reuses released slots. Release
 * raises the generation, so old handles no longer match their slot.
 */
#include "core/Handle.h"

namespace eng {

std::vector<HandleTable::Slot>& HandleTable::slots() {
    static std::vector<Slot> s;
    return s;
}

std::vector<std::uint32_t>& HandleTable::freeSlots() {
    static std::vector<std::uint32_t> f;
    return f;
}

Handle HandleTable::acquire(EngineObject* object) {
    auto& s = slots();
    auto& f = freeSlots();
    std::uint32_t index;
    if (!f.empty()) {
        index = f.back();
        f.pop_back();
    } else {
        s.push_back({});
        index = static_cast<std::uint32_t>(s.size() - 1);
    }
    s[index].object = object;
    // Numbers start at 1, which leaves 0 for the null handle.
    return {index + 1, s[index].generation};
}

void HandleTable::release(Handle handle) {
    if (handle.index == 0) return;
    auto& slot = slots()[handle.index - 1];
    // Ignores a second release, which would otherwise put the slot on the free list twice.
    if (slot.generation != handle.generation) return;
    slot.object = nullptr;
    ++slot.generation;
    freeSlots().push_back(handle.index - 1);
}

}  // namespace eng
