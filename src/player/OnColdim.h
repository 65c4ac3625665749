#pragma once
// OnColdim ("on collide ground"): a body touching a body on the layer "dimian" (ground) marks the
// player on or off the ground.
#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class OnColdim : public eng::Component, public eng::ContactListener {
public:
    void onContactBegin(const eng::Contact& c) override;
    void onContactEnd(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<OnColdim>&) {}
};
