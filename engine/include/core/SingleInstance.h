#pragma once
// The one instance of a component that lives across scene loads: the first one made claims its
// slot and is kept across loads; one made later (its scene loaded again, or another scene that
// carries a copy) switches its own object off and leaves the first in charge.
//
//     void Gsen::onCreate() {
//         duplicate_ = !eng::claimSingleInstance(gse, this);   // gse: static Ref<Gsen>
//         if (duplicate_) return;
//         ...                                                  // the first instance's setup
//     }
//
// The slot is a Ref, so it reads as empty once the instance (or its world) is gone, and the next
// world's first instance claims it again.
#include "core/Handle.h"
#include "core/SceneObject.h"
#include "core/World.h"

namespace eng {

/// True when `self` is (now) the instance in `slot`; false when another holds it, in which case
/// `self`'s object has been switched off.
template <class T>
bool claimSingleInstance(Ref<T>& slot, T* self) {
    if (slot && slot.get() != self) {
        self->object()->setActive(false);
        return false;
    }
    slot = self;
    self->world().keepAcrossLoads(self->object());
    return true;
}

}  // namespace eng
