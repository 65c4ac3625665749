#pragma once
// Shanghai ("damage"): a damage volume: the player entering it is pushed and loses 20 health.
#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class Shanghai : public eng::Component, public eng::ContactListener {
public:
    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<Shanghai>&) {}
};
