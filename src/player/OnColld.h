#pragma once
// OnColld: a solid damage body. The player (recognised by its object's name "Player") that
// touches it takes stunning damage and, when a revival point is set, revives there next time.
#include <cstdint>

#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class OnColld : public eng::Component, public eng::ContactListener {
public:
    std::int32_t ntshanghai = 200;          // damage
    eng::Ref<eng::SceneObject> chengsheng;  // revival point ("reborn"); may be empty

    void onContactBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<OnColld>& c);
};
