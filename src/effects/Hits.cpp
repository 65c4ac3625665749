/*
 * Turns a landed hit or a boss's fall into calls to the flash, number, pace and shake effects.
 * struck() shows every hit but stops there for light ones. FallMoment listens for boss news while
 * enabled and passes falls on to bossFell().
 */
#include "effects/Hits.h"

#include "core/SceneObject.h"
#include "core/Time.h"
#include "effects/CameraShake.h"
#include "effects/DamageNumbers.h"
#include "effects/HitFlash.h"
#include "enemies/Boss.h"

namespace effects {
void struck(eng::SceneObject& target, std::int32_t amount, bool onPlayer) {
    flashHit(target);
    // Over the figure's head (each object is at its figure's middle).
    showDamage(target.world(), target.position() + eng::Vec3(0.0f, onPlayer ? 1.2f : 2.6f, 0.0f), amount, onPlayer);
    if (amount < kHeavyHit) return;
    eng::time::holdPace(0.0f, onPlayer ? kPauseOnPlayer : kPauseByPlayer);
    shakeCamera(target.world(), onPlayer ? 1.0f : 0.45f);
}

void bossFell(eng::World& world) {
    eng::time::holdPace(kFallPace, kFallSeconds);
    shakeCamera(world, 0.8f);
}
}  // namespace effects

void FallMoment::onEnabled() {
    eng::World* here = &world();
    listening_ = bosses::listen([here](Boss& boss, bosses::News news) {
        // News of bosses in other worlds arrives here too and is passed over.
        if (news == bosses::News::Fell && &boss.world() == here) effects::bossFell(*here);
    });
}

void FallMoment::onDisabled() {
    // Zero stands for no subscription.
    if (listening_) bosses::stopListening(listening_);
    listening_ = 0;
}
