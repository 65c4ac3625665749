#pragma once
// Ontgg: the boss-arena entry volume. The player entering it goes into the arena, the boss
// objects are switched on, and the arena's boss (the one at or below `bos`, else the one that
// started last) has its name logged and is re-armed when it was asleep (its object off).
#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class Ontgg : public eng::Component, public eng::ContactListener {
public:
    eng::Ref<eng::SceneObject> bos;  // switched on when inactive; may be empty
    float clearance = 3.0f;          // the player lands at least this far from it (its reach)

    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<Ontgg>& c);
};
