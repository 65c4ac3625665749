/*
 * Drives a boss that mixes timed attacks with a defence: BosB holds the shared rules, and BosHws
 * builds on it with an attack for each phase, a shield object and bullets. UpLj, meant to be
 * called once a frame, times the actions, turns the boss and raises the defence. Hits feed it
 * through CurBlood, which decides the phase, and addblood, which triggers the defence; a dead or
 * defending boss takes none. The small classes at the end run a shield's cutoff, pass on a
 * volume's contacts and reset an animator.
 */
#include "enemies/BosB.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "effects/Hits.h"
#include "enemies/Bullets.h"
#include "player/Player.h"
#include "ui/UIManger.h"

namespace {
const char* jnName(BosB::JnState s) {
    switch (s) {
        case BosB::JnState::Fire: return "Fire";
        case BosB::JnState::MF: return "MF";
        case BosB::JnState::Qt: return "Qt";
    }
    return "?";
}
}  // namespace

void BosB::say(const std::string& line) { eng::log().info(line); }

// State values set in these classes: 0 idle, 1 and 2 attacks, 3 defence, 4 death. A boss without a
// controller fights on unanimated, and the gap is reported once.
void BosB::setState(int v) {
    if (eng::AnimationControl* a = animator.get()) a->setInt("State", v);
    else enemies::reportOnce(kindName() + " on \"" + object()->path() + "\": no animation controller: \"State\" " +
                             std::to_string(v) + " reaches nothing");
}

void BosB::begin() {
    animator = object()->getComponent<eng::AnimationControl>();
    _Bosb = this;
    SetStart();
    c = CallBack<>(this, &BosB::aaaa) + CallBack<>(this, &BosB::aaaa);
    if (UIManger* m = UIManger::M.get()) m->ShowBos();
    else enemies::reportOnce(kindName() + " on \"" + object()->path() + "\": UIManger.M is not there: no boss bar");
    announce();
}

float BosB::healthFraction() const {
    return Blood > 0 ? static_cast<float>(CurBlood) / static_cast<float>(Blood) : 0.0f;
}

void BosB::rearm() {
    // Comes first because a waiting Ssss would otherwise cut a later defence short, and a waiting
    // shengli would show the victory panel during the new fight.
    stopAllRoutines();
    IsLift = true;
    CurBlood = Blood;
    tempb = 1.0f;
    addblood = 0;
    Curtime = 0.0f;
    timecurblood = 0.0f;
    Bosstate = BosState::one;
    Jnstate = JnState::Qt;
    setState(0);
    if (UIManger* m = UIManger::M.get()) m->ShowBos();
    announce();
}

void BosB::aaaa() { say("cccc2"); }

void BosB::DaiJI() {
    say("待机");
    setState(0);
}

// Jnstate goes to MF before the routine starts, so hits are refused from this moment until Ssss
// puts it back to Qt. The first test keeps a second routine from running beside the first.
void BosB::Fangyu() {
    if (Jnstate == JnState::MF) return;
    say("防御");
    Jnstate = JnState::MF;
    startRoutine(Ssss());
}

eng::Routine BosB::Ssss() {
    say(std::string("状态1") + jnName(Jnstate));
    co_await eng::waitSeconds(10.0f);
    Jnstate = JnState::Qt;
}

void BosB::Shanghai(std::int32_t a) {
    // The amount-based hit: the same rules as the fixed one, with `a` in place of 100.
    if (!IsLift || Jnstate == JnState::MF) return;
    if (a > 0) effects::struck(*object(), a, false);
    // A hit equal to the remaining health kills: 100 left and 100 taken ends the fight.
    if (CurBlood - a <= 0) {
        CurBlood = 0;
        tempb = 0.0f;
        IsLift = false;
        Dead();
    } else {
        CurBlood -= a;
        addblood += a;
        tempb = static_cast<float>(CurBlood) / static_cast<float>(Blood);
    }
    healthChanged();
    ChangeState(tempb);
}

void BosB::Shanghai() { Shanghai(100); }

void BosB::ChangeState(float a) {
    // Both limits in single precision: 600 of 1000 (0.6000000238) is at most 0.6f, so the
    // fourth of ten hits enters phase two; 100 of 400 is not below 0.25f.
    if (a <= 0.6f) Bosstate = BosState::tow;
    // Not an else: 0.2 passes both tests and ends at three. Fractions above 0.6 change nothing, so
    // this method does not return the phase to one.
    if (a < 0.25f) Bosstate = BosState::three;
}

void BosB::Dead() {
    IsLift = false;
    fell();
    setState(4);
    addblood = 0;
    startRoutine(shengli());
}

eng::Routine BosB::shengli() {
    if (Player* p = Player::_Player.get()) p->shengli1();
    co_await eng::waitSeconds(2.0f);
    if (UIManger* m = UIManger::M.get()) m->ShowShengli();
    else enemies::reportOnce(kindName() + " on \"" + object()->path() + "\": UIManger.M is not there: no victory panel");
}

void BosB::Gongji344() {
    setState(1);
    eng::SceneObject* spike = jnengdaoci.get();
    Player* p = Player::_Player.get();
    // The spike is placed where the player stands now and is not moved again while active, so the
    // player can step away from it.
    if (spike && p && !spike->activeSelf()) {
        spike->setPosition(p->object()->position());
        spike->setActive(true);
    }
}

// Below 0 during a defence, because BosHws::XingDong makes no attack then. At Fytime 3 and Curtime
// 2.2 the result is 0.8.
float BosB::secondsToStrike() const {
    // UpLj acts once Curtime passes Fytime, if the player is near and alive then.
    if (!IsLift || Jnstate == JnState::MF) return -1.0f;
    const Player* p = Player::_Player.get();
    if (!p || p->pd.curBlood < 1 || glm::length(p->object()->position() - object()->position()) >= FxDistan)
        return -1.0f;
    return std::max(Fytime - Curtime, 0.0f);
}

void BosB::UpLj() {
    if (!IsLift) return;
    const float dt = eng::time::delta();
    // 1. Actions, every Fytime seconds, while the player is near and alive.
    if (Curtime > Fytime) {
        // Reset before the player is tested, so an action due while the player is away is dropped
        // and a full Fytime must pass again. Bos pauses its timer instead.
        Curtime = 0.0f;
        Player* p = Player::_Player.get();
        if (p && glm::length(p->object()->position() - object()->position()) < FxDistan && p->pd.curBlood >= 1)
            XingDong();
        if (!object() || !IsLift) return;
    } else {
        Curtime += dt;
    }
    // 2. Facing the target at once while ready.
    if (Jnstate == JnState::Qt)
        if (eng::SceneObject* t = target.get()) {
            v3 = t->position() - object()->position();
            v3.y = 0.0f;
            // Height was dropped to keep the boss upright. A target straight above or below leaves
            // a zero vector, which has no heading, so the old rotation stays.
            if (glm::dot(v3, v3) > 1e-12f) object()->setRotation(eng::lookRotation(v3));
        }
    // 3. Defence checks; damage adds up until a defence is raised.
    if (timecurblood > timeblood) {
        timecurblood = 0.0f;
        // Strictly more is needed: with jianshoblood 250 and hits of 100, a sum of 200 is kept for
        // the next check and 300 raises the defence.
        if (static_cast<float>(addblood) > jianshoblood) {
            Fangyu();
            say("famgui" + std::to_string(addblood));
            addblood = 0;
        }
    } else {
        timecurblood += dt;
    }
}

void BosB::bind(eng::ClassBuilder<BosB>& c) {
    c.staticField("_Bosb", &BosB::_Bosb);
    c.field("tempb", &BosB::tempb);
    c.field("ico", &BosB::ico);
    c.field("title", &BosB::title);
    c.field("jnengdaoci", &BosB::jnengdaoci);
    c.field("jianshoblood", &BosB::jianshoblood);
    c.field("tem3", &BosB::tem3);
    c.field("v3", &BosB::v3);
    c.field("Blood", &BosB::Blood);
    c.field("CurBlood", &BosB::CurBlood);
    c.field("tempCurBlood", &BosB::tempCurBlood);
    c.field("animator", &BosB::animator);
    c.field("FxDistan", &BosB::FxDistan);
    c.field("Bosstate", &BosB::Bosstate);
    c.field("Jnstate", &BosB::Jnstate);
    c.field("Fytime", &BosB::Fytime);
    c.field("Curtime", &BosB::Curtime);
    c.field("target", &BosB::target);
    c.field("IsLift", &BosB::IsLift);
    c.field("timeblood", &BosB::timeblood);
    c.field("timecurblood", &BosB::timecurblood);
    c.field("addblood", &BosB::addblood);
    c.method("SetStart", &BosB::SetStart);
    c.method("ChuShi", &BosB::ChuShi);
    c.method("Gongji", &BosB::Gongji);
    c.method("Gongji1", &BosB::Gongji1);
    c.method("Gongji2", &BosB::Gongji2);
    c.method("Fangyu", &BosB::Fangyu);
    c.method("DaiJI", &BosB::DaiJI);
    c.method("XingDong", &BosB::XingDong);
    c.method("Shanghai", eng::overload<std::int32_t>(&BosB::Shanghai));
    c.method("Shanghai", eng::overload<>(&BosB::Shanghai));
    c.method("ChangeState", &BosB::ChangeState);
    c.method("Dead", &BosB::Dead);
    c.method("Gongji344", &BosB::Gongji344);
    c.method("UpLj", &BosB::UpLj);
    c.method("aaaa", &BosB::aaaa);
    c.method("bbb", &BosB::bbb);
    c.method("sssssss", &BosB::sssssss);
}

// ---- the black warrior ----------------------------------------------------------------------

void BosHws::SetStart() {
    say("待机0");
    Bosstate = BosState::one;
    setState(0);
    if (UIManger* m = UIManger::M.get()) m->ShowBos();
}

void BosHws::Gongji() { setState(1); }

void BosHws::Gongji1() {
    setState(2);
    say("gongji1");
}

void BosHws::Gongji2() {
    setState(2);
    say("gongji2");
}

// Keeps the base routine's 10 s wait and its return to Qt, and adds the defence animation and the
// shield object. Without that return the boss would go on refusing hits until a re-arm.
eng::Routine BosHws::Ssss() {
    say("shanghaili");
    setState(3);
    if (eng::SceneObject* s = fangy2.get()) s->setActive(true);
    co_await eng::waitSeconds(10.0f);
    Jnstate = JnState::Qt;
}

void BosHws::DaiJI() {
    say("待机1");
    setState(0);
}

// Makes no attack while defending, though the timer in UpLj runs on, so an action that falls due
// then is lost.
void BosHws::XingDong() {
    if (Jnstate == JnState::MF) return;
    say(std::string("状态") + jnName(Jnstate));
    switch (Bosstate) {
        case BosState::one: Gongji(); break;
        case BosState::tow: Gongji1(); break;
        case BosState::three: Gongji2(); break;
    }
}

void BosHws::Dead() {
    BosB::Dead();
    say("黑武士dead");
}

void BosHws::rearm() {
    BosB::rearm();
    // The base call stops the routines but leaves this object as it was, so a re-arm during a
    // defence has to hide it here.
    if (eng::SceneObject* s = fangy2.get()) s->setActive(false);
}

void BosHws::atk1() {
    eng::SceneObject* b = zdq.take();
    if (!b) {
        eng::SceneObject* muzzle = zdpos.get();
        if (!muzzle) {
            enemies::reportOnce("BosHws on \"" + object()->path() + "\": zdpos is not set: atk1 has no muzzle");
            return;
        }
        // A new bullet is made only when the queue gives none. It hangs under the muzzle, so a
        // zero local position and no local rotation line it up exactly.
        b = enemies::make(this, zd, muzzle);
        if (!b) return;
        b->setLocalPosition(eng::Vec3(0.0f));
        b->setLocalRotation(eng::Quat(1, 0, 0, 0));
    }
    gemp = b;
    b->setActive(true);
}

void BosHws::bind(eng::ClassBuilder<BosHws>& c) {
    c.field("fangy2", &BosHws::fangy2);
    c.field("jineng3", &BosHws::jineng3);
    c.field("gemp", &BosHws::gemp);
    c.field("zdpos", &BosHws::zdpos);
    c.field("zd", &BosHws::zd);
    c.field("shanghaili", &BosHws::shanghaili);
    c.method("atk1", &BosHws::atk1);
    c.method("zdqCount", &BosHws::zdqCount);
}

// ---- shield, report volume, state hook ------------------------------------------------------

void bosHWsfy::cutoff(float v) {
    enemies::setFloat(this, m.get(), "_Cutoff", v);
}

void bosHWsfy::onEnabled() {
    a = 1.0f;
    cutoff(1.0f);
    startRoutine(hide());
}

eng::Routine bosHWsfy::hide() {
    co_await eng::waitSeconds(10.0f);
    object()->setActive(false);
}

// The cutoff falls by one per second and stops at its last value above 0: with steps of 0.25 it
// goes 0.75, 0.5, 0.25 and stays there, since the next would be 0. The object remains active until
// hide ends its 10 s wait.
void bosHWsfy::onFrame() {
    const float dt = eng::time::delta();
    if (a - dt > 0.0f) {
        cutoff(a - dt);
        a -= dt;
    }
}

void bosHWsfy::onDisabled() {
    a = 1.0f;
    cutoff(1.0f);
}

void bosHWsfy::bind(eng::ClassBuilder<bosHWsfy>& c) {
    c.field("a", &bosHWsfy::a);
    c.field("b", &bosHWsfy::b);
    c.field("m", &bosHWsfy::m);
}

// Only contacts tagged as the player are passed on; what follows is up to the boss's OnTriger.
void bosTriger::onOverlapBegin(const eng::Contact& ct) {
    if (ct.tag != "Player") return;
    if (BosB* boss = b.get()) boss->OnTriger(ct.object);
}

void bosTriger::bind(eng::ClassBuilder<bosTriger>& c) { c.field("b", &bosTriger::b); }

// Writes to the controller on its own object and needs no boss; without a controller only the log
// line remains.
void caa::OnStateEnter() {
    eng::log().info("待机444");
    if (auto* a = object()->getComponent<eng::AnimationControl>()) a->setInt("State", 0);
}

void caa::bind(eng::ClassBuilder<caa>& c) { c.method("OnStateEnter", &caa::OnStateEnter); }
