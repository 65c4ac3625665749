#include "effects/Hits.h"

#include "core/SceneObject.h"
#include "effects/DamageNumbers.h"
#include "effects/HitFlash.h"

namespace effects {
void struck(eng::SceneObject& target, std::int32_t amount, bool onPlayer) {
    flashHit(target);
    // Over the figure's head: the object is at its middle (the bosses) or its feet (the player).
    showDamage(target.world(), target.position() + eng::Vec3(0.0f, onPlayer ? 2.2f : 3.0f, 0.0f), amount, onPlayer);
}
}  // namespace effects
