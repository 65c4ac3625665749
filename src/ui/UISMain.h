#pragma once
// UISMain: the battle HUD: action buttons (bound by name to the operations below), two
// quick-slot icons and the run timer.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Image.h"
#include "widgets/Text.h"
#include "ui/UIHead.h"

class UISMain : public eng::Component {
public:
    eng::Ref<UIHead> uihead;      // the player's health bar
    eng::Ref<eng::Image> k1;      // quick-slot icon 0
    eng::Ref<eng::Image> k2;      // quick-slot icon 1
    eng::Ref<eng::Text> timeText; // the run timer
    float curTime = 0.0f;
    eng::Ref<eng::SceneObject> g2;  // not used by any operation

    /// Quick slot `a` (0 or 1) shows picture `s`, or is switched off for "".
    void set(int a, std::string s);
    /// Advances the run timer by the frame's time and shows it as hh:mm:ss:ms; a stopped timer
    /// keeps showing the time it stopped at.
    void jiTime();
    /// The run is cleared: the timer shows `t` (the time it is recorded with) until restart().
    void stopAt(float t);
    /// A new run: the timer counts from 0.
    void restart();
    void playerATK();
    void playerjump();
    void playerFangyu();  // "defend"
    void yaoopin(int c);  // "potion"

    /// The timer text for `t` seconds: "{h:D2}:{m:D2}:{s:D2}:{ms:D2}".
    static std::string timerText(float t);

    static void bind(eng::ClassBuilder<UISMain>& c);

private:
    bool stopped_ = false;
};
