/*
 * Runs the skill boss together with its bullets, weak point and particle hazards, which find it
 * through Bos::_bos. While huo is true and the target is in reach, onFrame counts curtime up to
 * sstime and calls Fir, which picks a skill by bst; hits change bst and finally lead to Dead.
 * Bullets go round a loop: begin fills the zdq queue from zdz, volley takes them out, and a hit on
 * the player sends them back through huishouzd.
 */
#include "enemies/Bos.h"

#include <algorithm>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "effects/Hits.h"
#include "enemies/Bullets.h"
#include "player/Player.h"
#include "ui/UIManger.h"
#include "common/Sound.h"

namespace {
void show(eng::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}
template <class T>
void showOf(const eng::Ref<T>& c, bool on) {
    if (T* t = c.get()) show(t->object(), on);
}
template <class T>
void enable(const eng::Ref<T>& c, bool on) {
    if (T* t = c.get()) t->setEnabled(on);
}
void bossBar(bool on) {
    if (UIManger* m = UIManger::M.get()) m->Bos(on);
}
}  // namespace

// The queue is filled before the first skill, since volley takes bullets from nowhere else. While
// target is null, onFrame neither counts nor fires.
void Bos::begin() {
    _bos = this;
    anim = object()->getComponent<eng::AnimationControl>();
    for (auto& b : zdz) zdq.push(b);
    chushi();
    if (Player* p = Player::_Player.get()) target = p->object();
}

void Bos::chushi() {
    bst = BosState::one;
    huo = true;
    enable(anim, false);
    for (auto* side : {fhl.get(), fhr.get()})
        if (side) {
            side->object()->setLocalScale(eng::Vec3(10.0f));
            side->object()->setLocalRotation(eng::Quat(1, 0, 0, 0));
        }
    sstime = 10.0f;
    enemies::setColor(this, mrr.get(), "_EmissionColor", ys);
    // aura acts only while this object is inactive, so hiding it here lets phase two light it
    // again after a re-arm.
    showOf(bs, false);
    announce();
    bossBar(true);
}

// The timer stands still while the target is out of reach and goes on from the same value when it
// returns. A distance of exactly distan already counts as out.
void Bos::onFrame() {
    if (!huo) return;
    eng::SceneObject* t = target.get();
    if (!t || glm::length(t->position() - object()->position()) >= distan) return;
    if (curtime > sstime) {
        curtime = 0.0f;
        Fir();
    } else {
        curtime += eng::time::delta();
    }
}

void Bos::onDisabled() { bossBar(false); }

float Bos::healthFraction() const {
    return blood > 0 ? static_cast<float>(curblood) / static_cast<float>(blood) : 0.0f;
}

float Bos::secondsToStrike() const {
    // onFrame fires once curtime passes sstime, counting only while the target is in reach.
    if (!huo) return -1.0f;
    const eng::SceneObject* t = target.get();
    if (!t || glm::length(t->position() - object()->position()) >= distan) return -1.0f;
    // With sstime 10 and curtime 9.2 this gives 0.8, the default lead of WindUp. Once curtime has
    // passed sstime it stays at 0 until the next onFrame fires and restarts the count.
    return std::max(sstime - curtime, 0.0f);
}

void Bos::Fir() {
    sound::play(object(), "sfx/boss_windup.ogg");
    switch (bst) {
        case BosState::one: Jineng1(); break;
        case BosState::tow: Jineng2(); break;
        case BosState::three:
            enable(lj1, true);
            enable(lj2, true);
            Jineng3();
            break;
    }
}

// Bullets are moved to a set spawn point and turned before they are activated, so a reused one
// does not show up where it last struck.
void Bos::volley() {
    sound::play(object(), "sfx/boss_shot.ogg");
    for (auto& point : chushengPosition) {
        eng::SceneObject* b = zdq.take();
        if (!b) return;  // the later spawn points get none
        zg = b;
        if (eng::SceneObject* p = point.get()) b->setPosition(p->position());
        b->setRotation(eng::Quat(1, 0, 0, 0));
        b->setActive(true);
    }
}

void Bos::Jineng2() {
    enable(fhl, true);
    enable(fhr, true);
    startRoutine(sideParts());
}

eng::Routine Bos::sideParts() {
    co_await eng::waitSeconds(5.0f);
    enable(fhl, false);
    enable(fhr, false);
}

// Each bullet may stand in zdq only once, or two spawn points would be given the same object.
// zddd::onOverlapBegin keeps to this by ignoring contacts of an inactive bullet.
void Bos::huishouzd(eng::Ref<eng::SceneObject> gg) {
    if (eng::SceneObject* o = gg.get()) {
        o->setActive(false);
        zdq.push(o);
    }
}

void Bos::aura() {
    if (eng::ParticleSystem* a = bs.get(); a && !a->object()->activeSelf()) {
        a->object()->setActive(true);
        enemies::setColor(this, mrr.get(), "_EmissionColor", er);
    }
}

// Phase one's hit, a fixed 100. tmepb is taken before the subtraction, so the phase follows the
// health the boss had when struck. With blood 1000, the hit at 600 stays in phase one, because
// 0.6f widened to double is slightly above 0.6; the hit at 500 gives 0.5 and starts phase two with
// 400 left.
void Bos::Shanghai() {
    // A dead boss takes no hits until chushi (its restored health would fall again otherwise).
    if (!huo || bst != BosState::one) return;
    effects::struck(*object(), 100, false);
    tmepb = static_cast<float>(curblood) / static_cast<float>(blood);
    if (curblood - 100 <= 0) {
        const Player* p = Player::_Player.get();
        // A killing blow counts only while the player has health left. Otherwise the boss keeps
        // its current health and stays in the fight.
        if (p && p->pd.curBlood >= 1) {
            curblood = 0;
            Dead();
        }
    } else {
        curblood -= 100;
        if (tmepb > 0.25f && static_cast<double>(tmepb) <= 0.6) {
            Jineng2();
            showOf(ps, true);
            showOf(ps2, true);
            bst = BosState::tow;
            aura();
        } else if (tmepb < 0.25f) {
            // Reached when a large Shanghai(a) hit has skipped the middle range: a drop from 1000
            // to 200 leaves bst at one, and the next fixed hit reads 0.2.
            bst = BosState::three;
            sstime = 15.0f;
        }
    }
    healthChanged();
}

// Here tmepb is taken after the subtraction, unlike in Shanghai: with blood 1000 and 400 left, the
// hit leaves 300, reads 0.3 and sets phase three.
void Bos::Shanghai2() {
    if (!huo || bst == BosState::one) return;
    effects::struck(*object(), 100, false);
    curblood -= 100;
    tmepb = static_cast<float>(curblood) / static_cast<float>(blood);
    if (curblood <= 0) {
        Dead();
    } else {
        const double f = static_cast<double>(tmepb);
        if (f > 0.35 && f <= 0.7) {
            bst = BosState::tow;
            aura();
        } else if (f < 0.35) {
            bst = BosState::three;
        }
    }
    healthChanged();
}

// Works in each phase and leaves bst alone; the next fixed hit re-reads the phase from the health.
// A negative amount raises health and shows no hit.
void Bos::Shanghai(std::int32_t a) {
    if (!huo) return;
    if (a > 0) effects::struck(*object(), a, false);
    curblood -= a;
    if (curblood <= 0) Dead();
}

void Bos::Dead() {
    sound::play(object(), "sfx/boss_fall.ogg");
    showOf(ps, false);
    showOf(ps2, false);
    for (auto& b : zdz) show(b.get(), false);
    // Cleared before fell, so code that fell runs sees fighting() return false.
    huo = false;
    fell();
    // Refilled while the boss is down because chushi sets no health. The hit methods therefore
    // test huo and not the health.
    curblood = blood;
    bossBar(false);
    enable(anim, true);
    if (Player* p = Player::_Player.get()) p->shengli();
}

// Takes the fight up again with full health but keeps bst, sstime and curtime, whereas chushi goes
// back to phase one and a 10 s interval.
void Bos::starta() {
    huo = true;
    curblood = blood;
    enable(anim, false);
    announce();
    bossBar(true);
}

void Bos::bind(eng::ClassBuilder<Bos>& c) {
    c.field("anim", &Bos::anim);
    c.field("bst", &Bos::bst);
    c.field("distan", &Bos::distan);
    c.field("ico", &Bos::ico);
    c.field("title", &Bos::title);
    c.field("curtime", &Bos::curtime);
    c.field("sstime", &Bos::sstime);
    c.staticField("_bos", &Bos::_bos);
    c.staticField("_bos2", &Bos::_bos2);
    c.field("ps", &Bos::ps);
    c.field("ps2", &Bos::ps2);
    c.field("zg", &Bos::zg);
    c.field("fhl", &Bos::fhl);
    c.field("fhr", &Bos::fhr);
    c.field("lj1", &Bos::lj1);
    c.field("lj2", &Bos::lj2);
    c.field("zdz", &Bos::zdz);
    c.field("tmepb", &Bos::tmepb);
    c.field("ys", &Bos::ys);
    c.field("er", &Bos::er);
    c.field("san", &Bos::san);
    c.field("mrr", &Bos::mrr);
    c.field("bs", &Bos::bs);
    c.field("huo", &Bos::huo);
    c.field("spinbos2", &Bos::spinbos2);
    c.field("chushengPosition", &Bos::chushengPosition);
    c.field("jindu", &Bos::jindu);
    c.field("mr", &Bos::mr);
    c.field("fenghl", &Bos::fenghl);
    c.field("fenghr", &Bos::fenghr);
    c.field("curblood", &Bos::curblood);
    c.field("blood", &Bos::blood);
    c.field("zd", &Bos::zd);
    c.field("g", &Bos::g);
    c.field("target", &Bos::target);
    c.field("curtime1", &Bos::curtime1);
    c.field("sstimetime2", &Bos::sstimetime2);
    c.method("chushi", &Bos::chushi);
    c.method("Fir", &Bos::Fir);
    c.method("GongJi", &Bos::GongJi);
    c.method("Jineng1", &Bos::Jineng1);
    c.method("Jineng2", &Bos::Jineng2);
    c.method("Jineng3", &Bos::Jineng3);
    c.method("huishouzd", &Bos::huishouzd);
    c.method("Shanghai", eng::overload<>(&Bos::Shanghai));
    c.method("Shanghai", eng::overload<std::int32_t>(&Bos::Shanghai));
    c.method("Shanghai2", &Bos::Shanghai2);
    c.method("Dead", &Bos::Dead);
    c.method("starta", &Bos::starta);
    c.method("st", &Bos::st);
    c.method("fangyu", &Bos::fangyu);
    c.method("PlayAim", &Bos::PlayAim);
    c.method("UseJueji", &Bos::UseJueji);
    c.method("zdqCount", &Bos::zdqCount);
}

// ---- zddd, WP_zd, Bs ----------------------------------------------------------------------------

void zddd::onStart() {
    eng::Random& r = world().random();
    Speed = r.range(5.0f, 11.0f);
    timelong = r.range(1.0f, 3.0f);
    yspos = object()->position();
    if (Player* p = Player::_Player.get()) object()->setRotation(eng::lookRotation(-p->object()->forward()));
}

// Steers in steps: it flies straight between re-aims, so at Speed 8 and timelong 2 it covers about
// 16 units before turning. pl is the aim point when set, otherwise the player's own position.
void zddd::onFrame() {
    const float dt = eng::time::delta();
    if (timecur >= timelong) {
        if (Player* p = Player::_Player.get()) {
            eng::SceneObject* aim = p->pl.get() ? p->pl.get() : p->object();
            object()->lookAt(aim->position());
        }
        timecur = 0.0f;
    } else {
        timecur += dt;
    }
    object()->translate(eng::kForward * (dt * Speed), eng::Axes::Own);
}

void zddd::onOverlapBegin(const eng::Contact& c) {
    if (c.tag != "Player" || !object()->activeSelf()) return;
    object()->setActive(false);
    Player* p = Player::_Player.get();
    Bos* boss = Bos::_bos.get();
    // Set before the damage, so the revival point is already this boss's if the hit is fatal.
    if (p && boss) p->fuhuo = boss->spinbos2;
    if (p) p->Shanghai(100);
    if (boss) boss->huishouzd(object());
}

void zddd::bind(eng::ClassBuilder<zddd>& c) {
    c.field("yspos", &zddd::yspos);
    c.field("distance", &zddd::distance);
    c.field("Speed", &zddd::Speed);
    c.field("timecur", &zddd::timecur);
    c.field("timelong", &zddd::timelong);
    c.field("target", &zddd::target);
    c.field("ccccc", &zddd::ccccc);
}

void WP_zd::onFrame() {
    if (eng::SceneObject* t = target.get()) object()->lookAt(t->position());
    object()->translate(eng::kForward * (eng::time::delta() * Speed), eng::Axes::Own);
}

void WP_zd::onOverlapBegin(const eng::Contact&) {
    // Inactive means it has already struck: a second contact before the object is gone must not
    // hurt the player again.
    if (!object()->activeSelf()) return;
    object()->setActive(false);
    if (Player* p = Player::_Player.get()) p->Shanghai();
    world().destroy(object());
}

void WP_zd::bind(eng::ClassBuilder<WP_zd>& c) {
    c.field("Speed", &WP_zd::Speed);
    c.field("target", &WP_zd::target);
    c.field("timecur", &WP_zd::timecur);
    c.field("tiemaa", &WP_zd::tiemaa);
}

// Passes the contact on in each phase; Shanghai2 itself refuses it in phase one or when the boss
// is down.
void Bs::onOverlapBegin(const eng::Contact& c) {
    if (c.tag != "zd") return;
    if (Bos* b = Bos::_bos.get()) b->Shanghai2();
}

// ---- particle hazards -----------------------------------------------------------------------

namespace {
/// The skill boss fights: it is there, alive (huo) and has health. Read literally the test was
/// only the health, which a dead boss has again in full.
bool bossFights() {
    const Bos* b = Bos::_bos.get();
    return b && b->huo && b->curblood >= 1;
}
}  // namespace

void lizi::onStart() {
    mParticleSys = object()->getComponent<eng::ParticleSystem>();
    // The player's hit volume, the one collider of the player that hazards hit (its solid
    // capsule only when it has none), so that a particle entering both costs one hit.
    if (eng::ParticleSystem* s = mParticleSys.get())
        if (Player* p = Player::_Player.get())
            s->setTriggerCollider(0, p->hitVolume.get() ? p->hitVolume.get() : p->object()->getComponent<eng::Collider>());
}

void lizi::onParticleTrigger(eng::ParticleSystem& s) {
    eng::ParticleSystem* from = ps.get() ? ps.get() : &s;
    enterNum = from->triggerParticles(eng::TriggerEvent::Enter, enter);
    if (enterNum >= 1 && bossFights()) pussh();
}

// The trigger path hurts once per call however many particles entered, but here each collision
// callback is a hit of its own.
void lizi::onParticleCollision(eng::ParticleSystem&, eng::SceneObject& other) {
    if (other.tag() == "Player" && bossFights())
        if (Player* p = Player::_Player.get()) p->Shanghai();
}

void lizi::pussh() {
    if (Player* p = Player::_Player.get()) p->Shanghai();
}

void lizi::bind(eng::ClassBuilder<lizi>& c) {
    c.field("mParticleSys", &lizi::mParticleSys);
    c.field("Lil", &lizi::Lil);
    c.field("ps", &lizi::ps);
    c.field("enterNum", &lizi::enterNum);
    c.method("pussh", &lizi::pussh);
}

void TriggerScript::onEnabled() { ps = object()->getComponent<eng::ParticleSystem>(); }

void TriggerScript::onParticleTrigger(eng::ParticleSystem& s) {
    eng::ParticleSystem* from = ps.get() ? ps.get() : &s;
    from->triggerParticles(eng::TriggerEvent::Enter, enter);
    from->triggerParticles(eng::TriggerEvent::Exit, exit);
    for (auto& p : enter) p.startColor = eng::Color32{255, 0, 0, 255};
    for (auto& p : exit) p.startColor = eng::Color32{0, 255, 0, 255};
    // enter and exit hold copies, so the new colours reach the system only when the lists are
    // written back.
    from->setTriggerParticles(eng::TriggerEvent::Enter, enter);
    from->setTriggerParticles(eng::TriggerEvent::Exit, exit);
}

void TriggerScript::bind(eng::ClassBuilder<TriggerScript>& c) { c.field("ps", &TriggerScript::ps); }

void ParticleCallbackTest::onStart() { ps = object()->getComponent<eng::ParticleSystem>(); }

void ParticleCallbackTest::onParticleTrigger(eng::ParticleSystem& s) {
    eng::ParticleSystem* from = ps.get() ? ps.get() : &s;
    numEnter = from->triggerParticles(eng::TriggerEvent::Enter, enter);
    eng::log().info("sssssssssssssss2323");
    if (numEnter <= 0) return;
    eng::log().info("sssssssssssssss");
    for (auto& p : enter) p.startColor = eng::Color32{255, 0, 0, 255};
    from->setTriggerParticles(eng::TriggerEvent::Enter, enter);
}

// Recolours on request and not from a particle event, so there is no sender to fall back on and an
// unset ps ends it.
void ParticleCallbackTest::ssss() {
    eng::ParticleSystem* from = ps.get();
    if (!from) return;
    from->triggerParticles(eng::TriggerEvent::Enter, enter);
    from->triggerParticles(eng::TriggerEvent::Exit, exit);
    for (auto& p : enter) p.startColor = eng::Color32{255, 0, 0, 255};
    from->setTriggerParticles(eng::TriggerEvent::Enter, enter);
}

void ParticleCallbackTest::bind(eng::ClassBuilder<ParticleCallbackTest>& c) {
    c.field("ps", &ParticleCallbackTest::ps);
    c.field("numEnter", &ParticleCallbackTest::numEnter);
    c.method("ssss", &ParticleCallbackTest::ssss);
}
