#pragma once
// zuoqi ("mount"): registers itself as the player's mount when it starts, switching off the
// previous one.
#include "core/Bind.h"
#include "core/Component.h"

class zuoqi : public eng::Component {
public:
    void onStart() override;
    static void bind(eng::ClassBuilder<zuoqi>&) {}
};
