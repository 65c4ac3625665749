#include "player/AimHelp.h"

#include <cmath>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "enemies/Bos.h"
#include "enemies/Boss.h"
#include "gamestate/Settings.h"
#include "player/Player.h"
#include "widgets/Image.h"

namespace aim {

eng::Vec3 direction(eng::Vec3 from, eng::Vec3 heading, const std::vector<eng::Vec3>& targets, float coneDegrees,
                    float range) {
    const float length = glm::length(heading);
    const eng::Vec3 ahead = length > 1e-6f ? heading / length : eng::Vec3(0.0f, 0.0f, 1.0f);
    const float widest = std::cos(glm::radians(std::min(std::max(coneDegrees, 0.0f), 180.0f)));
    eng::Vec3 best = ahead;
    float nearest = range;
    for (const eng::Vec3& t : targets) {
        const eng::Vec3 way = t - from;
        const float d = glm::length(way);
        if (d < 1e-3f || d > nearest) continue;
        // (A little slack for the rounding of a target exactly on the cone's edge.)
        if (glm::dot(way / d, ahead) + 1e-6f < widest) continue;
        best = way / d;
        nearest = d;
    }
    return best;
}

std::vector<eng::Vec3> targets(const eng::World& world) {
    // Every fighting boss of this world from the roster; one that shows a weak point is hurt
    // only there (the skill boss from its second phase on), so its weak points stand in for it.
    std::vector<eng::Vec3> out;
    for (const Boss* b : bosses::all()) {
        if (&b->world() != &world || !b->fighting() || !b->object()->activeInHierarchy()) continue;
        const std::vector<Bs*> weak = b->object()->getComponentsInTree<Bs>();
        if (weak.empty()) out.push_back(b->object()->position());
        for (const Bs* w : weak) out.push_back(w->object()->position());
    }
    return out;
}

eng::Vec3 shotDirection(const Player& player, eng::Vec3 from) {
    // She walks along her own -Z: that is her heading.
    const eng::Vec3 heading = -player.object()->forward();
    const AimHelp* help = AimHelp::shown.get();
    if (!help || !help->on() || &help->world() != &player.world()) return glm::normalize(heading);
    return direction(from, heading, targets(player.world()), help->coneDegrees, help->range);
}

}  // namespace aim

void AimHelp::onCreate() {
    if (!shown) shown = this;
}

void AimHelp::onStart() {
    std::int32_t v = 0;
    settings::read(&world(), kSetting, v);
    on_ = v != 0;
    std::int32_t h = 0;
    settings::read(&world(), kHintSetting, h);
    hintShown_ = h != 0;
}

void AimHelp::onDestroyed() {
    if (shown.get() == this) shown = nullptr;
}

void AimHelp::onFrame() {
    if (shown.get() != this) return;
    const Player* p = Player::_Player.get();
    const bool inArena = p && p->guandi;
    if (inArena && !wasInArena_ && !hintShown_) {
        // The first arena entry: the hint, once (saved at once: a run left now has had it).
        hintShown_ = true;
        hintLeft_ = hintSeconds;
        if (eng::SceneObject* h = hint.get()) h->setActive(true);
        if (!settings::setInt(&world(), kHintSetting, 1)) settings::unsaved("AimHelp (the hint shown)");
    } else if (hintLeft_ > 0.0f) {
        // Real seconds: a pause or a hit's pause does not keep it up for longer than it reads.
        hintLeft_ -= eng::time::unscaledDelta();
        if (hintLeft_ <= 0.0f || !inArena) {
            hintLeft_ = 0.0f;
            if (eng::SceneObject* h = hint.get()) h->setActive(false);
        }
    }
    wasInArena_ = inArena;
}

void AimHelp::toggle() {
    on_ = !on_;
    if (!settings::setInt(&world(), kSetting, on_ ? 1 : 0)) settings::unsaved("AimHelp.toggle");
}

void AimHelp::bind(eng::ClassBuilder<AimHelp>& c) {
    c.field("coneDegrees", &AimHelp::coneDegrees);
    c.field("range", &AimHelp::range);
    c.field("hint", &AimHelp::hint);
    c.field("hintSeconds", &AimHelp::hintSeconds);
    c.method("toggle", &AimHelp::toggle);
    c.method("on", &AimHelp::on);
    c.method("hinting", &AimHelp::hinting);
}

void AimHelpTick::onFrame() {
    const AimHelp* a = AimHelp::shown.get();
    if (auto* i = getComponent<eng::Image>()) i->color.a = a && a->on() ? 1.0f : 0.15f;
}

void AimHelpTick::bind(eng::ClassBuilder<AimHelpTick>&) {}
