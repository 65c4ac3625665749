#pragma once
// What a landed hit shows, in one call for whoever takes damage: the struck figure flashes
// (HitFlash) and the amount rises over it (DamageNumbers, when the setting is on).
//
//   effects::struck(*object(), 100, false);  // a boss hit by the player
#include <cstdint>

namespace eng {
class SceneObject;
}

namespace effects {
/// `onPlayer`: the player was hit (a red number), else the player landed it (yellow).
void struck(eng::SceneObject& target, std::int32_t amount, bool onPlayer);
}  // namespace effects
