#pragma once
// Ontg: a trigger on a moving platform: the player entering becomes a child of the platform's
// parent (and is carried); leaving detaches it to the scene root. Its world place never jumps.
#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class Ontg : public eng::Component, public eng::ContactListener {
public:
    void onOverlapBegin(const eng::Contact& c) override;
    void onOverlapEnd(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<Ontg>&) {}
};
