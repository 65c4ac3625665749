#pragma once
// SpCol: a damage volume with a push: the player entering it may get a revival point, takes
// stunning damage, and is pushed along the volume's backward direction.
#include <cstdint>

#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class SpCol : public eng::Component, public eng::ContactListener {
public:
    float Lil = 1000.0f;             // push force ("li": force)
    eng::Ref<eng::SceneObject> fuh;  // revival point; may be empty
    std::int32_t shanghai = 100;     // damage
    bool useli = true;               // push at all

    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<SpCol>& c);
};
