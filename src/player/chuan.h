#pragma once
// chuan ("boat"): a solid moving platform: the player touching it becomes a child of the
// platform's parent; when the contact ends it is detached to the scene root.
#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class chuan : public eng::Component, public eng::ContactListener {
public:
    void onContactBegin(const eng::Contact& c) override;
    void onContactEnd(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<chuan>&) {}
};
