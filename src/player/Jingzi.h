#pragma once
// Jingzi: a checkpoint hazard. Touching it (trigger or solid) makes its revival point the
// player's (also when it has none) and then deals plain damage.
#include <cstdint>
#include <functional>

#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class Jingzi : public eng::Component, public eng::ContactListener {
public:
    using ssssss = std::function<void()>;  // declared, never used
    std::int32_t shanghai = 200;           // damage
    eng::Ref<eng::SceneObject> fuhuo;      // revival point

    void onOverlapBegin(const eng::Contact& c) override;
    void onContactBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<Jingzi>& c);

private:
    void touched(const eng::Contact& c);
};
