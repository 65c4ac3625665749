/*
 * Makes a particle system glow and grow as an attack nears, then holds it at full size for a
 * while. onStart finds the timer; onFrame reads it and chooses between growing, holding and off,
 * and glow() applies the choice. inside_ and held_ carry the state from frame to frame.
 */
#include "effects/WindUp.h"

#include <algorithm>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "particles/Particles.h"

void WindUp::onStart() {
    for (eng::SceneObject* o = object(); o && !timer_.get(); o = o->parent())
        for (size_t i = 0; i < o->componentCount(); ++i)
            if (dynamic_cast<effects::Foreseeable*>(o->componentAt(i))) {
                timer_ = o->componentAt(i);
                break;
            }
    if (!timer_.get())
        eng::log().once(eng::LogLevel::Error,
                        "WindUp on \"" + object()->path() + "\": no attack timer on it or above it; no wind-up shows");
    if (!object()->getComponent<eng::ParticleSystem>())
        eng::log().once(eng::LogLevel::Error, "WindUp on \"" + object()->path() + "\": no particle system to glow with");
    glow(false, 1.0f);
}

void WindUp::glow(bool on, float scale) {
    glowing_ = on;
    auto* ps = object()->getComponent<eng::ParticleSystem>();
    if (!ps) return;
    ps->startSize = size * scale;
    // glow() runs every frame, so play and stop are issued only when the system is not yet in the
    // wanted state.
    if (on && !ps->isPlaying()) ps->play();
    if (!on && ps->isPlaying()) ps->stop();
}

void WindUp::onFrame() {
    const auto* f = dynamic_cast<const effects::Foreseeable*>(timer_.get());
    const float t = f ? f->secondsToStrike() : -1.0f;
    const float span = std::max(lead, 1e-3f);
    const bool inside = t > 0.0f && t <= span;
    if (inside) {
        inside_ = true;
        held_ = 0.0f;
        // The scale grows from 0.3 to 1: halfway through the lead it is 0.3 + 0.7 * 0.5 = 0.65.
        glow(true, 0.3f + 0.7f * (1.0f - t / span));
        return;
    }
    // The hold is set before the test below, so the glow carries on in this same frame without a
    // gap.
    if (inside_) {  // the attack has started
        inside_ = false;
        held_ = hold;
    }
    if (held_ > 0.0f) {
        held_ -= eng::time::delta();
        glow(true, 1.0f);
        return;
    }
    glow(false, 1.0f);
}

void WindUp::bind(eng::ClassBuilder<WindUp>& c) {
    c.field("lead", &WindUp::lead);
    c.field("hold", &WindUp::hold);
    c.field("size", &WindUp::size);
    c.method("glowing", &WindUp::glowing);
}
