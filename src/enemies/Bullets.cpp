/*
 * Launches, flies and recycles the bullets of both sides, and holds the helpers that make objects
 * from templates and write material properties. Activation drives a flight: onEnabled records the
 * start point and the heading, onFrame moves the bullet until its range is used up, and a contact
 * can end it sooner. A finished bullet is made inactive and pushed to its pool, where the next
 * launch finds it. A launcher must therefore place a bullet before activating it, or the range
 * would be measured from the old spot.
 */
#include "enemies/Bullets.h"

#include <set>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "render/Shader.h"
#include "enemies/BosB.h"
#include "enemies/Boss.h"
#include "player/Player.h"
#include "scene/SceneManager.h"

namespace enemies {

void reportOnce(const std::string& line) { eng::log().once(eng::LogLevel::Error, line); }

eng::SceneObject* make(eng::Component* who, const std::string& templ, eng::SceneObject* parent) {
    const std::string me = who->kindName() + " on \"" + who->object()->path() + "\"";
    if (templ.empty()) {
        reportOnce(me + ": no bullet template is set");
        return nullptr;
    }
    eng::SceneManager* scenes = who->world().module<eng::SceneManager>();
    if (!scenes) {
        reportOnce(me + ": no scene manager to make \"" + templ + "\" with");
        return nullptr;
    }
    std::string error;
    eng::SceneObject* o = scenes->instantiate(templ, parent, &error);
    if (!o) reportOnce(me + ": the bullet template \"" + templ + "\" cannot be made: " + error);
    return o;
}

namespace {
void checkProperty(const eng::Component* who, eng::MeshRenderer* r, const std::string& name) {
    const eng::ShaderPtr& shader = r->material().shader();
    // A substring search of the shader source, so a mention anywhere in it counts as declared.
    // Without a shader there is nothing to check against and nothing is logged.
    if (!shader || shader->source().find(name) != std::string::npos) return;
    reportOnce(who->kindName() + " on \"" + who->object()->path() + "\": the shader \"" + shader->name() +
               "\" of \"" + r->object()->path() + "\" has no property \"" + name + "\"");
}
}  // namespace

void setFloat(const eng::Component* who, eng::MeshRenderer* r, const std::string& name, float v) {
    if (!r) return;
    checkProperty(who, r, name);
    r->material().setFloat(name, v);
}

void setColor(const eng::Component* who, eng::MeshRenderer* r, const std::string& name, eng::Vec4 v) {
    if (!r) return;
    checkProperty(who, r, name);
    r->material().setColor(name, v);
}

}  // namespace enemies

namespace {
Player* thePlayer(const eng::Component* who) {
    Player* p = Player::_Player.get();
    if (!p) enemies::reportOnce(who->kindName() + " on \"" + who->object()->path() + "\": there is no player");
    return p;
}
}  // namespace

// ---- the player's emitter -------------------------------------------------------------------

void atkkk::Atk1() {
    Player* p = thePlayer(this);
    if (!p) return;
    eng::SceneObject* at = jineng.get();
    const eng::Vec3 where = at ? at->position() : object()->position();
    if (eng::SceneObject* b = p->jn.take()) {
        g = b;
        b->setPosition(where);
        b->setRotation(eng::Quat(1, 0, 0, 0));
        b->setActive(true);
        return;
    }
    // The pool was empty. The new bullet is not pushed here; it joins the pool when its flight
    // ends, so the pool grows only as far as bullets overlap in flight.
    eng::SceneObject* b = enemies::make(this, gaa, nullptr);
    if (!b) return;
    b->setPosition(where);
    b->setRotation(eng::Quat(1, 0, 0, 0));
    g = b;
    b->setActive(true);  // a template kept inactive arms here
}

void atkkk::bind(eng::ClassBuilder<atkkk>& c) {
    c.field("g", &atkkk::g);
    c.field("jineng", &atkkk::jineng);
    c.field("gaa", &atkkk::gaa);
    c.method("Atk1", &atkkk::Atk1);
    c.method("ssssaa", &atkkk::ssssaa);
}

// ---- zdd ------------------------------------------------------------------------------------

void zdd::onEnabled() {
    // A bullet retired by range comes back from the pool with this still true, and onFrame would
    // then never move it.
    ccccc = false;
    yspos = object()->position();
    // The player walks along its own -Z: the bullet flies the way the player faces.
    if (Player* p = Player::_Player.get()) object()->setRotation(eng::lookRotation(-p->object()->forward()));
}

// Without a player there is no pool to return to, and the bullet just stays inactive.
void zdd::retire() {
    object()->setActive(false);
    if (Player* p = Player::_Player.get()) p->jn.push(object());
}

void zdd::onFrame() {
    if (ccccc) return;
    // Tested before the move, so a bullet can overshoot by up to one step: with distance 9 and
    // steps of 2 it flies to 10 and retires on the following frame.
    if (glm::length(object()->position() - yspos) >= distance) {
        ccccc = true;
        retire();
        return;
    }
    object()->translate(eng::kForward * (eng::time::delta() * Speed), eng::Axes::Own);
}

void zdd::onOverlapBegin(const eng::Contact& c) {
    // The player's own colliders, the bullets of either side and the hazard volumes (lightning,
    // spikes: the layer "hazards") are not targets.
    if (c.tag == "Player" || c.tag == "zd" || c.tag == "bosszd" || !object()->activeSelf()) return;
    // The test for 0 or more keeps a negative layer from matching, whatever indexOf gives for a
    // name it does not know.
    if (c.layer >= 0 && c.layer == world().layers().indexOf("hazards")) return;
    // Inactive before the hit is dealt, so a second contact in the same step fails the activeSelf
    // test above: one bullet deals one hit and enters the pool once. Anything not filtered out
    // stops the bullet, but only a "bos" collider takes a hit.
    object()->setActive(false);
    // A boss's body: the boss that owns what it touched takes the hit, whatever its kind.
    if (c.tag == "bos")
        if (Boss* b = bosses::owning(c.object.get())) b->takeHit();
    if (Player* p = Player::_Player.get()) p->jn.push(object());
}

void zdd::bind(eng::ClassBuilder<zdd>& c) {
    c.field("yspos", &zdd::yspos);
    c.field("distance", &zdd::distance);
    c.field("Speed", &zdd::Speed);
    c.field("target", &zdd::target);
    c.field("ccccc", &zdd::ccccc);
}

// ---- boszd ----------------------------------------------------------------------------------

void boszd::onEnabled() {
    ccccc = false;
    eng::SceneObject* self = object();
    yspos = self->position();
    // Remembered before the bullet detaches below, because home() needs it to hang the bullet back
    // under its muzzle.
    part = self->parent();
    if (Player* p = Player::_Player.get()) {
        // The aim is taken once, at launch; the bullet does not follow a player who moves
        // afterwards. Closer than about 1e-6 units there is no direction to normalize, and the
        // previous heading is kept (+Z at first).
        const eng::Vec3 d = p->object()->position() - self->position();
        if (glm::dot(d, d) > 1e-12f) forward_ = glm::normalize(d);
    }
    self->setRotation(eng::lookRotation(forward_));
    self->setParent(nullptr, true);
}

// Puts the bullet back at the muzzle before it is pooled, so its next onEnabled reads the right
// start point and parent. If the muzzle is gone, the bullet is pooled where it stopped.
void boszd::home() {
    eng::SceneObject* self = object();
    if (eng::SceneObject* muzzle = part.get()) {
        self->setParent(muzzle, false);
        self->setLocalPosition(eng::Vec3(0.0f));
        self->setLocalRotation(eng::Quat(1, 0, 0, 0));
    }
    self->setActive(false);
    BosHws::zdq.push(self);
}

void boszd::onFrame() {
    if (ccccc) return;
    eng::SceneObject* self = object();
    if (glm::length(self->position() - yspos) > distance) {
        ccccc = true;
        home();
        return;
    }
    self->setPosition(self->position() + forward_ * (eng::time::delta() * Speed));
}

void boszd::onOverlapBegin(const eng::Contact& c) {
    if (c.tag != "Player" || !object()->activeSelf()) return;
    // Inactive before the damage, so a second collider of the player touched in the same step does
    // not hurt again.
    object()->setActive(false);
    if (Player* p = Player::_Player.get()) p->Shanghai(shanghail);
    home();
}

void boszd::bind(eng::ClassBuilder<boszd>& c) {
    c.field("yspos", &boszd::yspos);
    c.field("shanghail", &boszd::shanghail);
    c.field("part", &boszd::part);
    c.field("distance", &boszd::distance);
    c.field("Speed", &boszd::Speed);
    c.field("target", &boszd::target);
    c.field("ccccc", &boszd::ccccc);
}
