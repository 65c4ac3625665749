#include "effects/Hits.h"

#include "core/SceneObject.h"
#include "effects/DamageNumbers.h"
#include "effects/HitFlash.h"

namespace effects {
void struck(eng::SceneObject& target, std::int32_t amount, bool onPlayer) {
    flashHit(target);
    // Over the figure's head (each object is at its figure's middle).
    showDamage(target.world(), target.position() + eng::Vec3(0.0f, onPlayer ? 1.2f : 2.6f, 0.0f), amount, onPlayer);
}
}  // namespace effects
