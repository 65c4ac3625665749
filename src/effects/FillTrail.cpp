/*
 * Keeps an image at an older share of the followed fill, so that a drop leaves a visible stretch.
 * onStart takes the starting share; onFrame compares the fill with last_ and, while trailing_ is
 * set, runs age_ through the hold and the fade. Outside a trail from_ follows the fill.
 */
#include "effects/FillTrail.h"

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"

void FillTrail::onStart() {
    // Read before draw first writes the image's alpha, since draw scales this value.
    if (eng::Image* me = getComponent<eng::Image>()) alpha_ = me->color.a;
    else eng::log().once(eng::LogLevel::Error, "FillTrail on \"" + object()->path() + "\": no image to draw with");
    if (const eng::Image* f = follow.get()) last_ = from_ = f->getFill();
    else eng::log().once(eng::LogLevel::Error, "FillTrail on \"" + object()->path() + "\": follow is not set");
    draw(0.0f);
}

void FillTrail::draw(float alpha) {
    if (eng::Image* me = getComponent<eng::Image>()) {
        me->setFill(from_);
        me->color.a = alpha_ * alpha;
    }
}

void FillTrail::onFrame() {
    const eng::Image* f = follow.get();
    if (!f) return;
    const float now = f->getFill();
    if (now < last_ - 1e-5f) {  // a drop: from the share before it, or before the first of a burst
        if (!trailing_) from_ = last_;
        trailing_ = true;
        age_ = 0.0f;
    }
    last_ = now;
    if (!trailing_) {
        from_ = now;
        return;
    }
    if (now >= from_) {  // healed past it
        trailing_ = false;
        from_ = now;
        draw(0.0f);
        return;
    }
    age_ += eng::time::delta();
    // With hold 0.35 and fade 0.45, an age of 0.575 gives 0.5, so half the alpha. A fade of zero
    // skips the division and ends the trail with the hold.
    const float out = fade > 0.0f ? (age_ - hold) / fade : 1.0f;
    if (age_ >= hold && out >= 1.0f) {
        trailing_ = false;
        from_ = now;
        draw(0.0f);
        return;
    }
    draw(age_ < hold ? 1.0f : 1.0f - out);
}

void FillTrail::bind(eng::ClassBuilder<FillTrail>& c) {
    c.field("follow", &FillTrail::follow);
    c.field("hold", &FillTrail::hold);
    c.field("fade", &FillTrail::fade);
    c.method("shown", &FillTrail::shown);
    c.method("trailing", &FillTrail::trailing);
}
