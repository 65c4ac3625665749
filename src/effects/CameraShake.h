#pragma once
// A short shake of the game camera: a big hit moves the picture a few centimetres about and
// lets it settle. On the camera's object beside FollowCamera, which places the camera at its
// rest each frame and then lets the shake move it (apply), so the camera is never left off its
// rest once the shake is over.
//
//   effects::shakeCamera(world, 1.0f);   // the main camera shakes `reach` metres for `seconds`
//
//   * The shake runs in frame time, not game time: it plays through a hit's pause, which holds
//     the game's time still.
//   * A shake while one runs keeps the stronger of the two and starts over.
//   * The offset is across the view (right and up), never along it, and falls to nothing at the
//     end; past it, apply leaves the camera where it was put.
#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"

class CameraShake : public eng::Component {
public:
    /// How long a shake lasts, in seconds of frame time.
    float seconds = 0.3f;
    /// How far a shake of strength 1 moves the camera at first, in metres.
    float reach = 0.12f;

    /// Starts a shake of `strength` (1: a heavy hit on the player).
    void shake(float strength);
    bool shaking() const { return strength_ > 0.0f; }
    /// The shake's offset now (zero when none runs), in the camera's own right and up.
    eng::Vec3 offset(const eng::SceneObject& camera) const;
    /// Moves `camera`, just put at its rest, by the offset.
    void apply(eng::SceneObject& camera) const;
    void onFrame() override;
    void onDisabled() override { strength_ = 0.0f; }
    static void bind(eng::ClassBuilder<CameraShake>& c);

private:
    float strength_ = 0.0f;
    float age_ = 0.0f;
};

namespace effects {
/// Shakes the main camera of `world` (its CameraShake, added when it has none).
void shakeCamera(eng::World& world, float strength);
}  // namespace effects
