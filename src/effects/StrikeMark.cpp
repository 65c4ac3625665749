/*
 * Turns a hazard's countdown into a filling mark. The hazard is looked up at start and kept as a
 * component reference. Each frame then asks it for the time left, which decides whether the
 * renderer is on and how full the ring is.
 */
#include "effects/StrikeMark.h"

#include <algorithm>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "render/MeshRenderer.h"

const effects::Foreseeable* StrikeMark::find() const {
    if (const auto* f = dynamic_cast<const effects::Foreseeable*>(hazard_.get())) return f;
    return nullptr;
}

void StrikeMark::show(bool on) {
    // showing_ starts true, so the first show(false), from onStart, gets past this test and
    // switches the renderer off.
    if (on == showing_) return;
    showing_ = on;
    if (auto* r = object()->getComponent<eng::MeshRenderer>()) r->setEnabled(on);
}

void StrikeMark::onStart() {
    for (eng::SceneObject* o = object(); o && !hazard_.get(); o = o->parent())
        for (size_t i = 0; i < o->componentCount(); ++i)
            if (dynamic_cast<effects::Foreseeable*>(o->componentAt(i))) {
                hazard_ = o->componentAt(i);
                break;
            }
    if (!hazard_.get())
        eng::log().once(eng::LogLevel::Error, "StrikeMark on \"" + object()->path() +
                                                  "\": no timed hazard on it or above it; the mark stays hidden");
    show(false);
}

void StrikeMark::onFrame() {
    const effects::Foreseeable* f = find();
    const float t = f ? f->secondsToStrike() : -1.0f;
    // Keeps the division below defined when lead is 0 or negative.
    const float span = std::max(lead, 1e-3f);
    if (t <= 0.0f || t > span) {
        show(false);
        return;
    }
    // With lead 0.8 and 0.2 seconds left this is 0.75; the last value stays while the mark is
    // hidden.
    progress_ = 1.0f - t / span;
    show(true);
    if (auto* r = object()->getComponent<eng::MeshRenderer>()) {
        r->material().setFloat("_Progress", progress_);
        r->material().setColor("_Color", color);
    }
}

void StrikeMark::bind(eng::ClassBuilder<StrikeMark>& c) {
    c.field("lead", &StrikeMark::lead);
    c.field("color", &StrikeMark::color);
    c.method("showing", &StrikeMark::showing);
    c.method("progress", &StrikeMark::progress);
}
