#pragma once
// UIHead: the player's health bar.
#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Image.h"

class UIHead : public eng::Component {
public:
    eng::Ref<eng::Image> im;

    /// Fill = the player's current health / its maximum (from Player._Player.pd).
    void Set();
    void Set(float fill);

    static void bind(eng::ClassBuilder<UIHead>& c);
};
