/*
 * Holds one shake as a strength and an age, and turns them into a fading offset. shakeCamera finds
 * or adds the component and starts it; onFrame ages it and clears the strength at the end, while
 * offset and apply only read that state.
 */
#include "effects/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "render/Camera.h"

void CameraShake::shake(float strength) {
    // Written as a negation so that a NaN strength is turned away too.
    if (!(strength > 0.0f) || !enabled()) return;
    strength_ = std::max(shaking() ? strength_ : 0.0f, strength);
    age_ = 0.0f;
}

void CameraShake::onFrame() {
    if (!shaking()) return;
    age_ += eng::time::unscaledDelta();
    if (age_ >= seconds) strength_ = 0.0f;
}

eng::Vec3 CameraShake::offset(const eng::SceneObject& camera) const {
    if (!shaking() || seconds <= 0.0f) return eng::Vec3(0.0f);
    // Two sines of unrelated frequencies, dying away as the square of the time left.
    const float left = 1.0f - std::clamp(age_ / seconds, 0.0f, 1.0f);
    // With the default fields and strength 1, at 0.15 s left is 0.5, so k is 0.12 * 0.25 = 0.03.
    const float k = reach * strength_ * left * left;
    const float across = std::sin(age_ * 53.0f + 0.4f);
    const float up = std::sin(age_ * 71.0f + 1.9f) * 0.8f;
    return (camera.right() * across + camera.up() * up) * k;
}

void CameraShake::apply(eng::SceneObject& camera) const {
    // This adds to the current position, so a second call without resetting the camera would shift
    // it twice.
    if (shaking()) camera.setPosition(camera.position() + offset(camera));
}

void CameraShake::bind(eng::ClassBuilder<CameraShake>& c) {
    c.field("seconds", &CameraShake::seconds);
    c.field("reach", &CameraShake::reach);
    c.method("shake", &CameraShake::shake);
    c.method("shaking", &CameraShake::shaking);
}

namespace effects {
void shakeCamera(eng::World& world, float strength) {
    eng::Camera* cam = eng::Camera::main(world);
    if (!cam) return;
    CameraShake* s = cam->getComponent<CameraShake>();
    if (!s) s = cam->object()->addComponent<CameraShake>();
    if (s) s->shake(strength);
}
}  // namespace effects
