#pragma once
// TigerThre: a one-shot switch: the first collider to enter it switches its own collider off.
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class TigerThre : public eng::Component, public eng::ContactListener {
public:
    std::vector<eng::Ref<eng::SceneObject>> zuiGa;  // not used

    void onOverlapBegin(const eng::Contact& c) override;
    void Run() {}
    static void bind(eng::ClassBuilder<TigerThre>& c);
};
