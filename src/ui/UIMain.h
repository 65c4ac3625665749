#pragma once
// UIMain: a holder of the main UI, reachable through UIMain::uimain once it starts.
#include "core/Bind.h"
#include "core/Component.h"

class UIHead;

class UIMain : public eng::Component {
public:
    static inline eng::Ref<UIMain> uimain;
    eng::Ref<UIHead> ui2l;  // not used by any operation

    void onStart() override { uimain = this; }

    static void bind(eng::ClassBuilder<UIMain>& c);
};
