/*
 * A set of small, mostly independent components that write a rotation or material values as the
 * game runs. Those that need the camera look up the main one each frame through mainCameraObject()
 * and skip the frame when there is none, leaving their last values standing. The flower pair works
 * together: huaman lists its flowers at start, and LotusSpring calls its reflsh() on the player's
 * contact.
 */
#include "effects/SmallMotion.h"

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "effects/SpringBone.h"
#include "player/hehua.h"
#include "render/Camera.h"

using eng::Vec3;
using eng::Vec4;

namespace {
const eng::SceneObject* mainCameraObject(const eng::World& w) {
    const eng::Camera* c = eng::Camera::main(w);
    return c ? c->object() : nullptr;
}
}  // namespace

void Rotate::onFrame() { object()->rotate(Vec3(0.0f, speed * eng::time::delta(), 0.0f), eng::Axes::Own); }
void Rotate::bind(eng::ClassBuilder<Rotate>& c) { c.field("speed", &Rotate::speed); }

// The two axes are perpendicular, so the arc is a 90 degree turn about z. It is set outright each
// frame, replacing any other turn the object was given.
void RotationZ::onFrame() { object()->setRotation(effects::shortestArc(eng::kRight, eng::kUp)); }

void SimpleBillboard1111111::Rot(eng::Ref<eng::SceneObject>) {}
void SimpleBillboard1111111::bind(eng::ClassBuilder<SimpleBillboard1111111>& c) {
    c.field("IsStopInSceneView", &SimpleBillboard1111111::IsStopInSceneView);
    c.method("Rot", &SimpleBillboard1111111::Rot);
}

void ckk::onStart() {
    auto* r = getComponent<eng::MeshRenderer>();
    // Kept beside the plain pointer m so that onFrame can tell when the renderer, and with it the
    // material, is gone.
    renderer_ = r;
    m = r ? &r->material() : nullptr;
    if (!m) eng::log().error("ckk on \"" + object()->path() + "\": no MeshRenderer for the eye values");
}

void ckk::onFrame() {
    if (!m || !renderer_) return;
    const eng::SceneObject* cam = mainCameraObject(world());
    if (!cam) return;
    const Vec3 p = cam->position();
    m->setVector("_EyePosition", Vec4(p, 0.0f));
    // The offset is fixed, so the camera's own turn plays no part: a camera at (2, 3, 4) gives the
    // target (2, 3, 5).
    m->setVector("_EyeTarget", Vec4(p + Vec3(0, 0, 1), 0.0f));
}

void t2222::onStart() {
    m.clear();
    for (eng::MeshRenderer* r : object()->getComponentsInTree<eng::MeshRenderer>()) m.push_back(r);
    if (m.empty()) return;
    if (t2.empty()) {
        eng::log().error("t2222 on \"" + object()->path() + "\": no pictures (t2) for its " + std::to_string(m.size()) +
                         " renderers; they keep their own");
        // The renderers stay in m, so onFrame still sets their "_boolTrue".
        return;
    }
    for (auto& r : m) {
        // Each renderer draws on its own, so several can get the same picture.
        const std::string& path = t2[size_t(world().random().range(0, int(t2.size())))];
        std::string error;
        eng::TexturePtr t = eng::textures::byPath(path, &error);
        if (!t) {
            if (!error.empty()) eng::log().error("t2222 on \"" + object()->path() + "\": " + error);
            // A picture that cannot be had costs only this renderer its change; the others still
            // get theirs.
            continue;
        }
        r->material().setTexture("_MainTex", t);
    }
}

void t2222::onFrame() {
    const eng::SceneObject* cam = mainCameraObject(world());
    if (!cam) return;
    const Vec3 eye = cam->position();
    for (auto& ref : m)
        if (eng::MeshRenderer* r = ref.get())
            r->material().setFloat("_boolTrue", glm::length(eye - r->object()->position()) < distsen ? 1.0f : 0.0f);
}

void t2222::bind(eng::ClassBuilder<t2222>& c) {
    c.field("m", &t2222::m);
    c.field("t2", &t2222::t2);
    c.field("distsen", &t2222::distsen);
}

eng::Ref<huaman> huaman::h;

void huaman::onStart() {
    g.clear();
    // Listed now, while the flowers are on: the search takes active objects only and would miss
    // them once switched off.
    for (hehua* f : object()->getComponentsInTree<hehua>()) g.push_back(f);
    h = this;
}

void huaman::reflsh() {
    // Tests the flower's own switch, so one hidden only by a parent that is off is left alone.
    for (auto& f : g)
        if (hehua* flower = f.get(); flower && !flower->object()->activeSelf()) flower->object()->setActive(true);
}

void huaman::bind(eng::ClassBuilder<huaman>& c) {
    c.staticField("h", &huaman::h);
    c.field("time", &huaman::time);
    c.method("reflsh", &huaman::reflsh);
}

namespace {
void faceCameraWay(eng::SceneObject& o) {
    // Takes the camera's direction rather than the line to the camera, so all objects turned this
    // way stay parallel wherever they stand.
    if (const eng::SceneObject* cam = mainCameraObject(o.world())) o.setRotation(eng::lookRotation(cam->forward(), eng::kUp));
}
}  // namespace

void br::onFrame() { faceCameraWay(*object()); }
void bor::onFrame() { faceCameraWay(*object()); }

// Straight up with world up as the reference: the two are parallel, so the look rotation takes
// its fallback reference and the object's top ends up towards -z.
void ccc::onStep() { object()->setRotation(eng::lookRotation(eng::kUp, eng::kUp)); }

void LotusSpring::onOverlapBegin(const eng::Contact& c) {
    // Without a group set, the contact does nothing.
    if (c.tag == "Player" && group) group->reflsh();
}

void LotusSpring::bind(eng::ClassBuilder<LotusSpring>& c) { c.field("group", &LotusSpring::group); }
