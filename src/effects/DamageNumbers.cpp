/*
 * Shows damage amounts as texts that rise over a point in the world and fade. showDamage finds the
 * HUD's instance through the static shown and calls add, which takes a text object from make and
 * places it; onLateFrame then ages, moves and retires each number. Retired objects are switched
 * off and kept in idle_ for reuse, so a long fight does not keep creating them. live_ stays in
 * order of age, oldest first, which both the limit in add and newest rely on.
 */
#include "effects/DamageNumbers.h"

#include <algorithm>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "gamestate/Settings.h"
#include "render/Camera.h"
#include "screen/Screen.h"
#include "widgets/Layout.h"

void DamageNumbers::onCreate() { shown = this; }

void DamageNumbers::onStart() {
    // Starts at 1 so that the numbers are on unless the stored setting says 0.
    std::int32_t v = 1;
    settings::read(&world(), kSetting, v);
    on_ = v != 0;
}

void DamageNumbers::onDestroyed() {
    // A newer instance may have taken over shown in its own onCreate; clearing it unchecked would
    // cut that one off.
    if (shown.get() == this) shown = nullptr;
}

eng::SceneObject* DamageNumbers::make() {
    // Idle entries are references that may have lost their object, so empty ones are dropped until
    // a usable one turns up.
    while (!idle_.empty()) {
        eng::SceneObject* o = idle_.back().get();
        idle_.pop_back();
        if (o) return o;
    }
    // A text with a dark copy under it, a little down and right, so it reads on any ground.
    eng::SceneObject* o = world().createObject("Number", object());
    o->setLayer(object()->layer());
    auto* r = o->addComponent<eng::LayoutRect>();
    r->anchorMin = r->anchorMax = eng::Vec2(0.0f);
    r->size = eng::Vec2(240.0f, 60.0f);
    // The shade must be made before the face: place darkens child 0, and newest reads child 1.
    eng::SceneObject* shade = world().createObject("Shade", o);
    shade->setLayer(object()->layer());
    auto* sr = shade->addComponent<eng::LayoutRect>();
    sr->anchorMin = eng::Vec2(0.0f);
    sr->anchorMax = eng::Vec2(1.0f);
    sr->size = eng::Vec2(0.0f);
    sr->anchoredPosition = eng::Vec2(2.0f, -2.0f);
    auto* st = shade->addComponent<eng::Text>();
    st->alignment = eng::TextAlign::Centre;
    eng::SceneObject* face = world().createObject("Face", o);
    face->setLayer(object()->layer());
    auto* fr = face->addComponent<eng::LayoutRect>();
    fr->anchorMin = eng::Vec2(0.0f);
    fr->anchorMax = eng::Vec2(1.0f);
    fr->size = eng::Vec2(0.0f);
    auto* ft = face->addComponent<eng::Text>();
    ft->alignment = eng::TextAlign::Centre;
    return o;
}

void DamageNumbers::add(eng::Vec3 at, int amount, bool onPlayer) {
    if (!on_ || amount <= 0) return;
    // The limit is at least 1, so live_ is not empty when front is read. The retired object goes
    // to the back of idle_, where make picks it up again.
    if (int(live_.size()) >= std::max(most, 1)) {
        if (eng::SceneObject* old = live_.front().object.get()) {
            old->setActive(false);
            idle_.push_back(old);
        }
        live_.erase(live_.begin());
    }
    eng::SceneObject* o = make();
    const std::string text = std::to_string(amount);
    for (size_t i = 0; i < o->childCount(); ++i)
        if (auto* t = o->child(i)->getComponent<eng::Text>()) {
            t->text = text;
            t->fontSize = fontSize;
        }
    o->setActive(true);
    live_.push_back({o, at, 0.0f, onPlayer ? toPlayer : fromPlayer});
    bool visible = true;
    // Placed at once, so a reused object does not appear where its last number ended.
    place(live_.back(), visible);
}

void DamageNumbers::place(Number& n, bool& visible) const {
    eng::SceneObject* o = n.object.get();
    const eng::Camera* cam = eng::Camera::main(world());
    if (!o || !cam) {
        visible = false;
        return;
    }
    // The floor on seconds avoids a division by zero.
    const float k = std::clamp(n.age / std::max(seconds, 1e-3f), 0.0f, 1.0f);
    // Rises fast, then slows: at half its life a number has covered 1 - 0.25 = 0.75 of the rise.
    const eng::Vec3 p = n.at + eng::Vec3(0.0f, rise * (1.0f - (1.0f - k) * (1.0f - k)), 0.0f);
    const eng::Mat4 vp = cam->projection(cam->aspectFor(eng::screen::width(), eng::screen::height())) * cam->view();
    const eng::Vec4 clip = vp * eng::Vec4(p, 1.0f);
    // Points behind the camera or almost level with it are rejected, which also keeps the division
    // by w sound.
    visible = clip.w > 1e-3f;
    if (!visible) return;
    const eng::Vec2 ndc = eng::Vec2(clip) / clip.w;
    const eng::Vec2 size = eng::layout::rectOf(*object()).size;
    // Below the HUD's top band (the clocks, the boss bar and its name), whose texts a number
    // rising over a near boss would cover.
    eng::Vec2 on = (ndc * 0.5f + 0.5f) * size;
    // On a 1920 x 1080 canvas, ndc (0, 0.8) maps to (960, 972) and is held down to y = 830.
    on.y = std::min(on.y, size.y - kTopBand);
    if (auto* r = o->getComponent<eng::LayoutRect>()) r->anchoredPosition = on;
    // Full for the first half of its life, then fading out.
    const float alpha = k < 0.5f ? 1.0f : 1.0f - (k - 0.5f) * 2.0f;
    // At k = 0.75 alpha is 0.5, so the shade gets 0.35. The number's own fourth colour component
    // is not used.
    for (size_t i = 0; i < o->childCount(); ++i)
        if (auto* t = o->child(i)->getComponent<eng::Text>())
            t->color = i == 0 ? eng::Vec4(0.0f, 0.0f, 0.0f, 0.7f * alpha) : eng::Vec4(eng::Vec3(n.colour), alpha);
}

void DamageNumbers::onLateFrame() {
    const float dt = eng::time::delta();
    for (size_t i = 0; i < live_.size();) {
        Number& n = live_[i];
        n.age += dt;
        eng::SceneObject* o = n.object.get();
        // A number whose object has been destroyed is dropped without going to idle_.
        if (!o || n.age >= seconds) {
            if (o) {
                o->setActive(false);
                idle_.push_back(o);
            }
            // Erasing keeps the order of the rest, and the index stays put because the next number
            // has moved into this slot.
            live_.erase(live_.begin() + long(i));
            continue;
        }
        // Numbers out of view go on ageing, and reappear if the camera turns back in time.
        bool visible = true;
        place(n, visible);
        if (o->activeSelf() != visible) o->setActive(visible);
        ++i;
    }
}

void DamageNumbers::toggle() {
    on_ = !on_;
    // The switch holds for this session even when saving fails; the failure is only passed on.
    if (!settings::setInt(&world(), kSetting, on_ ? 1 : 0)) settings::unsaved("DamageNumbers.toggle");
    // Expiring them lets onLateFrame retire them the usual way, so their objects return to idle_.
    if (!on_)
        for (Number& n : live_) n.age = seconds;  // gone in the next frame
}

std::string DamageNumbers::newest() const {
    if (live_.empty()) return "";
    const eng::SceneObject* o = live_.back().object.get();
    const eng::Text* t = o && o->childCount() > 1 ? o->child(1)->getComponent<eng::Text>() : nullptr;
    return t ? t->text : "";
}

void DamageNumbers::bind(eng::ClassBuilder<DamageNumbers>& c) {
    c.field("seconds", &DamageNumbers::seconds);
    c.field("rise", &DamageNumbers::rise);
    c.field("fontSize", &DamageNumbers::fontSize);
    c.field("most", &DamageNumbers::most);
    c.field("toPlayer", &DamageNumbers::toPlayer);
    c.field("fromPlayer", &DamageNumbers::fromPlayer);
    c.method("toggle", &DamageNumbers::toggle);
    c.method("on", &DamageNumbers::on);
    c.method("showing", &DamageNumbers::showing);
    c.method("newest", &DamageNumbers::newest);
}

void DamageNumbersTick::onFrame() {
    const DamageNumbers* d = DamageNumbers::shown.get();
    // Read each frame, so the tick follows toggle without being told; with no instance it is dim
    // too.
    if (auto* i = getComponent<eng::Image>()) i->color.a = d && d->on() ? 1.0f : 0.15f;
}

void DamageNumbersTick::bind(eng::ClassBuilder<DamageNumbersTick>&) {}

namespace effects {
void showDamage(eng::World& world, eng::Vec3 at, int amount, bool onPlayer) {
    DamageNumbers* d = DamageNumbers::shown.get();
    // Dropped when there is no HUD instance, when it belongs to another world, or when its object
    // is hidden.
    if (d && &d->world() == &world && d->object()->activeInHierarchy()) d->add(at, amount, onPlayer);
}
}  // namespace effects
