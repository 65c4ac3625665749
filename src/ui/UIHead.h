#pragma once
// UIHead: the player's health bar. The player pushes its fraction after every change of its
// health (panels::showHealth); the bar reads no one.
#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Image.h"

class UIHead : public eng::Component {
public:
    eng::Ref<eng::Image> im;

    /// Fill = `fill`: the player's current health over its maximum.
    void Set(float fill);

    static void bind(eng::ClassBuilder<UIHead>& c);
};
