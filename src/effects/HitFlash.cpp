/*
 * Adds a fading light to the emission of a tree's materials, then puts the recorded emission back.
 * flash() has gather() fill lit_ with the materials and their own values, and onFrame counts left_
 * down and passes the remaining share to apply(). Each write starts from the recorded value, so
 * the light never piles up from frame to frame.
 */
#include "effects/HitFlash.h"

#include <algorithm>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "render/MeshRenderer.h"
#include "render/SkinnedMesh.h"

namespace {
const std::string kEmission = "_EmissionColor";
}

void HitFlash::gather() {
    // The tree's materials as they are now (renderers come and go with parts and pickups).
    lit_.clear();
    auto keep = [&](const eng::MaterialPtr& m) {
        if (!m) return;
        for (const Lit& l : lit_)
            if (l.material == m) return;
        lit_.push_back({m, m->getColor(kEmission, eng::Vec4(0.0f))});
    };
    for (eng::MeshRenderer* r : object()->getComponentsInTree<eng::MeshRenderer>(true)) {
        // The first material through the renderer's own copy; the others where no one shares them.
        r->material();
        for (const eng::MaterialPtr& m : r->materials())
            if (m.use_count() == 1 || m == r->materials().front()) keep(m);
    }
    for (eng::SkinnedMesh* s : object()->getComponentsInTree<eng::SkinnedMesh>(true))
        for (eng::MaterialPtr& m : s->materials) {
            if (!m) continue;
            if (m.use_count() > 1) m = std::make_shared<eng::Material>(*m);  // its own from now on
            keep(m);
        }
}

void HitFlash::apply(float strength) {
    const eng::Vec4 add = eng::Vec4(eng::Vec3(color) * strength, 0.0f);
    for (const Lit& l : lit_) l.material->setColor(kEmission, l.own + add);
}

void HitFlash::flash() {
    // A second hit during a flash keeps the first record: gathering again would take the lit
    // emission for the material's own and leave it glowing afterwards.
    if (!flashing()) gather();
    // The floor keeps left_ above zero when seconds is zero or negative, so flashing() holds and
    // the next frame can end the flash.
    left_ = std::max(seconds, 1e-3f);
    apply(1.0f);
}

void HitFlash::onFrame() {
    if (!flashing()) return;
    left_ -= eng::time::delta();
    if (left_ <= 0.0f) {
        left_ = 0.0f;
        apply(0.0f);
        lit_.clear();
        return;
    }
    // With seconds at 0.15 and 0.05 left, a third of the colour is added.
    apply(left_ / std::max(seconds, 1e-3f));
}

void HitFlash::onDisabled() {
    if (!flashing()) return;
    left_ = 0.0f;
    // Must come before the clear, which drops the recorded values.
    apply(0.0f);
    lit_.clear();
}

void HitFlash::bind(eng::ClassBuilder<HitFlash>& c) {
    c.field("color", &HitFlash::color);
    c.field("seconds", &HitFlash::seconds);
    c.method("flash", &HitFlash::flash);
    c.method("flashing", &HitFlash::flashing);
}

namespace effects {
void flashHit(eng::SceneObject& struck) {
    HitFlash* f = struck.getComponent<HitFlash>();
    if (!f) f = struck.addComponent<HitFlash>();
    if (f && f->enabled()) f->flash();
}
}  // namespace effects
