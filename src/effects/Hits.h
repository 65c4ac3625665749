#pragma once
// What a landed hit shows, in one call for whoever takes damage: the struck figure flashes
// (HitFlash), the amount rises over it (DamageNumbers, when the setting is on), and a heavy hit
// (kHeavyHit or more) also holds the game still for a few frames and shakes the camera. Sparks
// at the point of contact come from the shot itself (effects::sparks, Sparks.h), which knows
// where it met; the boss's fall is a moment of its own (bossFell).
//
//   effects::struck(*object(), 100, false);  // a boss hit by the player: flash, "100", a pause
//   effects::bossFell(world());             // its fall: a slow beat before its death clip
//
// FallMoment on the game camera calls bossFell for every boss of its world that falls (the
// bosses' Fell news), so no boss kind has to.
//
//   * The pause and the slow beat slow the game's time (eng::time::holdPace), never the time
//     scale, and run for frame time: every timer of the game (attacks, routines, the stage
//     clock) waits through them, so no damage, timing or recorded time changes.
#include <cstdint>

#include "core/Bind.h"
#include "core/Component.h"

namespace eng {
class SceneObject;
class World;
}  // namespace eng

/// On the game camera: a boss of its world that falls gets its moment (effects::bossFell).
class FallMoment : public eng::Component {
public:
    void onEnabled() override;
    void onDisabled() override;
    static void bind(eng::ClassBuilder<FallMoment>&) {}

private:
    int listening_ = 0;
};

namespace effects {
/// A hit this large is heavy: a boss's shot on the player, the player's shot on a boss.
inline constexpr std::int32_t kHeavyHit = 100;
/// A heavy hit on the player holds the game still this long (frame time), one she lands less.
inline constexpr float kPauseOnPlayer = 0.09f;
inline constexpr float kPauseByPlayer = 0.06f;
/// The boss's fall: this pace for this long (frame time), then its death clip goes on at full
/// speed and the victory follows.
inline constexpr float kFallPace = 0.3f;
inline constexpr float kFallSeconds = 1.2f;

/// `onPlayer`: the player was hit (a red number), else the player landed it (yellow).
void struck(eng::SceneObject& target, std::int32_t amount, bool onPlayer);
/// The boss has fallen: a slow beat and a shake.
void bossFell(eng::World& world);
}  // namespace effects
