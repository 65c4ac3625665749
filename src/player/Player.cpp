// The player (Player.h).
// Sections: set-up, ground contacts and volumes; movement; combat, death, revival; reflection.

#include "player/Player.h"

#include <algorithm>
#include <cmath>

#include "core/SingleInstance.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "effects/Hits.h"
#include "gamestate/Gsen.h"
#include "input/Keys.h"
#include "levels/SpainPos.h"
#include "player/PanelLink.h"
#include "player/UIRYG.h"
#include "player/UIYG.h"
#include "ui/Back.h"
#include "ui/StagePanels.h"
#include "ui/UIManger.h"
#include "common/Sound.h"

namespace {

// The ground's layer, by its name in the scene list (as OnColdim finds it); -1 when none has it.
int groundLayer(eng::World& world) { return world.layers().indexOf("dimian"); }

// Critically damped smoothing towards `target` (the usual ease-in, ease-out spring): a
// third-order fit of exp(-w·dt) gives k, the spring's stretch is kept within maximum speed x
// smoothing time, and a result past the target lands exactly on it.
eng::Vec3 smoothDamp(eng::Vec3 current, eng::Vec3 target, eng::Vec3& velocity, float smoothTime, float maxSpeed, float dt) {
    // The lower bound keeps the division below away from zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float w = 2.0f / smoothTime;
    const float x = w * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    eng::Vec3 d = current - target;
    // With a smoothing time of 30 and a maximum speed of 0.05 the stretch is capped at 1.5 units.
    // The spring then pulls towards shifted, a point at most that far away, and not towards the
    // real target.
    const float maxLen = maxSpeed * smoothTime;
    if (glm::length(d) > maxLen) d = glm::normalize(d) * maxLen;
    const eng::Vec3 shifted = current - d;
    // m needs the velocity from before this step, so it is computed before the next line
    // overwrites it.
    const eng::Vec3 m = (velocity + w * d) * dt;
    velocity = (velocity - w * m) * k;
    eng::Vec3 out = shifted + (d + m) * k;
    // The product is positive when the result lies beyond the target as seen from the start. On
    // one axis, going from 0 to 10 and landing on 10.2 gives 10 x 0.2 > 0, so the result becomes
    // 10 and the speed 0.
    if (glm::dot(target - current, out - target) > 0.0f) {
        out = target;
        velocity = eng::Vec3(0.0f);
    }
    return out;
}

void show(eng::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void Player::missing(const std::string& what) {
    eng::log().once(eng::LogLevel::Error,
                    "Player on \"" + (object() ? object()->path() : std::string("?")) + "\": " + what);
}

// The values written in this file are 0 at rest and after resets, 1 to 4 by Move, 5 by Jump and
// Fangyu, 6 by Atk and 7 by Dead. tc2 is not touched here; an action that a delayed check must
// recognise sets it as well.
void Player::setState(int v) {
    if (eng::AnimationControl* a = amt.get()) a->setInt("State", v);
    else missing("amt is not set: \"State\" " + std::to_string(v) + " reaches no animation controller");
}

void Player::onCreate() {
    // A copy of the player in a later scene never takes over.
    duplicate_ = !eng::claimSingleInstance(_Player, this);
}

void Player::onStart() {
    if (duplicate_ || !object()->activeInHierarchy()) return;
    anim = object()->getComponent<eng::AnimationControl>();
    if (eng::Camera* c = eng::Camera::main(world())) mCamera = c;
}

void Player::putAt(const eng::Vec3& p) {
    object()->setPosition(p);
    // A put-back starts at rest: a fall's speed must not carry into the ground or, with gravity
    // off in the arena, drift on for ever.
    if (eng::Body* b = rgbd.get()) b->setVelocity(eng::Vec3(0.0f));
}

// Returns pos[0] whatever the holder's a says, or null after logging who asked. What happens then
// is up to the caller: the fall check uses the world origin, chushi leaves the player in place.
eng::SceneObject* Player::startPoint(const char* who) {
    SpainPos* holder = SpainPos::ScenePos.get();
    if (!holder) {
        missing(std::string("the stage has no spawn holder SpainPos: ") + who + " has no start point");
        return nullptr;
    }
    eng::SceneObject* p = holder->pos.empty() ? nullptr : holder->pos[0].get();
    if (!p) missing(std::string("SpainPos on \"") + holder->object()->path() + "\" has no spawn point 0: " + who +
                    " has no start point");
    return p;
}

void Player::onStep() {
    if (duplicate_) return;
    eng::SceneObject* self = object();
    const float dt = eng::time::delta();

    // 1. Keys, each on its own; opposite keys cancel. A dead player is not walked, and one behind
    // a screen that covers the stage (the menu, the pause, a full-screen advertisement, the map
    // change) takes neither keys nor sticks: that screen alone takes input.
    using eng::Key;
    const bool covered = cover::stageCovered();
    const bool alive = pd.curBlood > 0 && !covered;
    if (alive && eng::keys::isHeld(Key::W)) self->translate(eng::Vec3(0, 0, -1) * dt * speed);
    if (alive && eng::keys::isHeld(Key::S)) self->translate(eng::Vec3(0, 0, 1) * dt * speed);
    // The character walks along its own -Z with the camera behind it, so its own +X is the
    // screen's left: A goes that way and D the other, as the movement joystick pushed left
    // (dir (+1, 0, 0)) and right do.
    if (alive && eng::keys::isHeld(Key::A)) self->translate(eng::Vec3(1, 0, 0) * dt * speed);
    if (alive && eng::keys::isHeld(Key::D)) self->translate(eng::Vec3(-1, 0, 0) * dt * speed);

    // 2. The view joystick turns the character (and pitches zdd).
    if (UIRYG::Move && !covered) {
        const float t = dt * rspeed * UIRYG::dist;
        if (zyrotate) {
            self->rotate(eng::Vec3(0, UIRYG::dir.y * t, 0), eng::Axes::World);
        } else {
            if (eng::SceneObject* z = zdd.get()) {
                // The pitch is kept within the scene's range: never under the ground nor upside down.
                eng::Vec3 e = z->localEuler();
                float pitch = e.x > 180.0f ? e.x - 360.0f : e.x;
                pitch = std::clamp(pitch + UIRYG::dir.x * t, std::min(pitchMin, pitchMax), std::max(pitchMin, pitchMax));
                z->setLocalEuler(eng::Vec3(pitch, e.y, e.z));
            } else {
                missing("zdd is not set: the view joystick cannot pitch");
            }
            self->rotate(eng::Vec3(0, UIRYG::dir.y * t, 0), eng::Axes::Own);
        }
    }

    // 3. The movement joystick.
    if (UIYG::Move && camMove && !covered) {
        self->translate(UIYG::dir * dt * speed);
        if (guandi) {
            // In the arena the stick also climbs or sinks, towards the camera's height.
            eng::Camera* main = eng::Camera::main(world());
            eng::SceneObject* head = tou.get();
            if (main && head) {
                const float s = main->object()->position().y >= head->position().y ? 1.0f : -1.0f;
                self->translate(eng::Vec3(0, 1, 0) * (s * UIYG::dir.z * dt * speed));
            } else {
                missing("the arena's vertical correction needs the main camera and tou");
            }
        }
        Move();
    }

    // 4. The victory walk towards the boss position.
    if (moving) {
        SpainPos* holder = SpainPos::ScenePos.get();
        eng::SceneObject* boss = holder ? holder->transformbos.get() : nullptr;
        if (!boss) {
            missing("the victory walk needs SpainPos.ScenePos.transformbos, which the stage does not have");
            moving = false;
        } else {
            const eng::Vec3 target = boss->position();
            vv = target - self->position();
            self->setPosition(smoothDamp(self->position(), target, vv, 30.0f, 0.05f, dt));
            mtime += dt;
            if (!walkEnded_ && (glm::length(self->position() - target) < 2.0f || mtime > 10.0f)) {
                // The run is cleared where the walk ends, as it always was...
                walkEnded_ = true;
                runCleared();
            }
            // ... and the results wait for the boss's fall to play out (its slow beat and its
            // death clip), also where she stood at the walk's end already.
            if (walkEnded_ && mtime >= victoryBeat) {
                walkEnded_ = false;
                mtime = 0.0f;
                if (eng::Camera* main = eng::Camera::main(world())) main->object()->setActive(false);
                if (UIManger* m = panels::manager("the end of the victory walk")) show(m->bcz.get(), true);
                moving = false;
                if (eng::AnimationControl* a = anim.get()) {
                    a->setEnabled(true);
                    a->play("p2 0", 0, 0.0f);
                    a->evaluate(0.0f);
                } else {
                    missing("no animation controller on the player's own object: the victory clip \"p2 0\" does not play");
                }
                if (eng::Camera* c = camRen.get()) c->object()->setActive(true);
                setState(0);
            }
        }
    }

    // 5. Regeneration: one point every ccc2 + 1 steps while hurt and alive.
    if (pd.curBlood > 0 && pd.curBlood < pd.blood) {
        if (ccc >= ccc2) {
            ccc = 0;
            pd.curBlood += 1;
            panels::showHealth(healthFraction());
        } else {
            ++ccc;
        }
    }

    // Out of the world: reported, and back on the start point.
    if (self->position().y < killHeight) {
        const eng::Vec3 p = self->position();
        eng::SceneObject* start = startPoint("the fall below the kill height");
        const eng::Vec3 to = start ? start->position() : eng::Vec3(0.0f);
        eng::log().warning("Player fell below the kill height " + std::to_string(killHeight) + " at (" +
                           std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
                           "): put back on the start point");
        putAt(to);
    }
}

void Player::onContactBegin(const eng::Contact& c) {
    if (c.layer == groundLayer(world())) {
        if (!jishi) sound::play(object(), "sfx/land.ogg");
        jum2 = 2;
        jishi = true;
    }
}

void Player::onContactEnd(const eng::Contact& c) {
    if (c.layer == groundLayer(world()))
        if (Player* p = _Player.get()) p->jishi = false;
}

void Player::onOverlapBegin(const eng::Contact& c) {
    if (c.tag == "Player") object()->setActive(false);
}

// ---- movement ------------------------------------------------------------------------------------

void Player::Move() {
    // Later writes win: a direction of x = 0.7, z = -0.7 writes 1 and then 2, and ends as 2.
    // Sideways therefore beats forward and back once x passes 0.5 either way. A zero direction
    // writes nothing and the last state stays.
    const eng::Vec3 d = UIYG::dir;
    auto write = [&](int v) {
        setState(v);
        tc2 = v;
    };
    if (d.z < 0) write(1);
    if (d.z > 0) write(4);
    if (d.x < -0.5f) write(3);
    if (d.x > 0.5f) write(2);
}

void Player::move1(eng::Vec3 v) { object()->translate(v * eng::time::delta() * speed); }

void Player::Jump() {
    if (jum2 <= 0) return;
    if (eng::Body* b = rj.get()) b->applyForce(eng::Vec3(0, jum, 0));
    else missing("rj is not set: the jump has no body to push");
    sound::play(object(), "sfx/jump.ogg");
    setState(5);
    tc2 = 5;
    float wait = 1.5f;
    if (jum2 != 2) {
        // A jump in the air cancels the pending end-of-jump or end-of-defence check; the shield
        // still comes down on time (left up, it would never come down, and in the arena no hit
        // would count again).
        stopRoutine(jumpEnd_);
        stopRoutine(defenceEnd_);
        wait = 2.0f;
    }
    jumpEnd_ = startRoutine(sis(wait));
    jum2 -= 1;
}

eng::Routine Player::sis(float a) {
    co_await eng::waitSeconds(a);
    // Goes back to rest only if nothing else has taken over: a Move or Atk in the meantime has
    // changed tc2, and a dead player keeps the death state.
    if (pd.curBlood > 0 && tc2 == 5) setState(0);
}

void Player::sis2() { startRoutine(sis2Run()); }

// Clears jishi for one second, then gives back both jumps and sets it again, without looking at
// ground contacts.
eng::Routine Player::sis2Run() {
    jishi = false;
    co_await eng::waitSeconds(1.0f);
    jum2 = 2;
    jishi = true;
}

void Player::Idel() {
    // Without this test a released control could replace the death state with rest.
    if (pd.curBlood > 0) {
        setState(0);
        tc2 = 0;
    }
}

void Player::arenaBody(bool arena) {
    eng::Body* b = rgbd.get();
    if (!b || arena == arenaDragOn_) return;
    if (arena) {
        ownDrag_ = b->drag;
        b->drag = std::max(b->drag, arenaDrag);
    } else {
        b->drag = ownDrag_;
    }
    arenaDragOn_ = arena;
}

void Player::Guandi() {
    if (eng::Body* b = rgbd.get()) b->setGravity(false);
    else missing("rgbd is not set: the arena cannot switch gravity off");
    arenaBody(true);
    SpainPos* holder = SpainPos::ScenePos.get();
    if (eng::SceneObject* boss = holder ? holder->transformbos.get() : nullptr) putAt(boss->position());
    else missing("the stage has no boss position (SpainPos.ScenePos.transformbos): the arena entry stays in place");
    if (Gsen* g = Gsen::gse.get()) g->ShowBos(true);
    else missing("Gsen.gse is not there: the arena entry shows no boss");
    if (eng::Camera* main = eng::Camera::main(world())) main->farClip = 1000.0f;
    guandi = true;
    // The boss bar comes up with the arena (also on a second entry, the boss already awake).
    if (UIManger* m = UIManger::M.get()) m->ShowBos();
}

void Player::stepClearOf(eng::SceneObject* boss, float distance) {
    if (!boss) return;
    const eng::Vec3 at = object()->position();
    eng::Vec3 away = at - boss->position();
    away.y = 0.0f;
    const float d = glm::length(away);
    if (d >= distance) return;
    away = d > 1e-3f ? away / d : eng::Vec3(0, 0, 1);
    const eng::Vec3 b = boss->position();
    putAt(eng::Vec3(b.x + away.x * distance, at.y, b.z + away.z * distance));
}

// Hides what was listed before and leaves g as the only entry. g is not switched on here, and if
// it was already listed it is hidden too.
void Player::Addzb(eng::Ref<eng::SceneObject> g) {
    for (auto& z : zuoqi) show(z.get(), false);
    zuoqi.clear();
    zuoqi.push_back(g);
}

void Player::MStart() {
    if (eng::Camera* main = eng::Camera::main(world())) main->farClip = 400.0f;
    putAt(eng::Vec3(0.0f));
    if (eng::Camera* c = camRen.get()) c->object()->setActive(false);
}

// ---- combat, death, revival -----------------------------------------------------------------------

void Player::lose(std::int32_t a) {
    if (a > 0 && pd.curBlood > 0) {
        sound::play(object(), "sfx/hit.ogg");
        effects::struck(*object(), a, true);
    }
    if (pd.curBlood - a >= 1) {
        pd.curBlood -= a;
        if (a > 0) flinch();
    } else {
        pd.curBlood = 0;
        Dead();
    }
}

void Player::flinch() {
    eng::AnimationControl* a = amt.get();
    if (!a) return;  // setState reports a missing controller
    const int layer = a->layerIndex("Hit");
    if (layer < 0) {
        missing("the controller " + a->controller + " has no layer \"Hit\": the hit reaction is not shown");
        return;
    }
    // From the jolt's peak (0.06 s of the 0.4 s clip), so that the frame the hit pause holds
    // already shows her struck; a hit during the reaction starts it again.
    a->play("Hit", layer, 0.15f);
}

float Player::healthFraction() const {
    // A maximum of 0 would divide by zero: the bar shows empty.
    return pd.blood > 0 ? static_cast<float>(pd.curBlood) / static_cast<float>(pd.blood) : 0.0f;
}

void Player::Shanghai(std::int32_t a) {
    eng::SceneObject* shield = fangyuq.get();
    if (shield && shield->activeInHierarchy() && guandi) return;
    camMove = false;
    callLater("Vmvo1", 1.0f);  // each hit unlocks 1 s after itself
    lose(a);
    panels::showHealth(healthFraction());
}

void Player::Shanghai() {
    // The dead are not pushed about while the defeat panel shows (the hit still counts).
    if (pd.curBlood > 0) {
        if (eng::Body* b = rgbd.get()) b->applyForce(object()->forward() * 10.0f);
        else missing("rgbd is not set: the knock-back has no body to push");
    }
    lose(20);
    panels::showHealth(healthFraction());
}

void Player::Shanghai(std::int32_t a, eng::Ref<eng::SceneObject>) {
    lose(a);
    panels::showHealth(healthFraction());
}

void Player::Vmvo1() {
    if (pd.curBlood > 0) camMove = true;
}

void Player::Vmvo() { startRoutine(VmvoRun()); }

eng::Routine Player::VmvoRun() {
    co_await eng::waitSeconds(1.0f);
    Vmvo1();
}

// Movement stays locked until chushi, chushi1, Fuhuo or Fuhuox gives it back; the delayed Vmvo1
// will not do so at zero health.
void Player::Dead() {
    camMove = false;
    setState(7);
    if (UIManger* m = panels::manager("Player.Dead (the defeat panel)")) m->ZhongShang();
}

void Player::Atk() {
    setState(6);
    tc2 = 6;
}

void Player::Fangyu() {
    setState(5);
    tc2 = 5;
    show(fangyuq.get(), true);
    sound::play(object(), "sfx/shield.ogg");
    stopRoutine(shieldDown_);
    shieldDown_ = startRoutine(lowerShield());
    defenceEnd_ = startRoutine(sis5());
}

eng::Routine Player::sis5() {
    co_await eng::waitSeconds(shieldTime);
    if (tc2 == 5) setState(0);
}

eng::Routine Player::lowerShield() {
    co_await eng::waitSeconds(shieldTime);
    // The defence is over: the shield comes down (hits in the arena count again).
    show(fangyuq.get(), false);
}

void Player::sis1() { startRoutine(sis1Run()); }

// Returns to rest after half a second without asking tc2 what the player is doing by then.
eng::Routine Player::sis1Run() {
    co_await eng::waitSeconds(0.5f);
    setState(0);
}

void Player::victorySpeed() {
    if (!victorySpeedOn_) ownSpeed_ = speed;
    victorySpeedOn_ = true;
    speed = 9.0f;
}

void Player::endVictory() {
    if (!victorySpeedOn_) return;
    speed = ownSpeed_;
    victorySpeedOn_ = false;
}

void Player::shengli() {
    camMove = false;
    setState(0);
    moving = true;
    mtime = 0.0f;
    walkEnded_ = false;
    victorySpeed();
}

void Player::shengli1() {
    camMove = false;
    setState(0);
    victorySpeed();
}

void Player::playshengli() {
    setState(0);
    if (eng::Camera* c = camRen.get()) c->object()->setActive(true);
    moving = true;
    mtime = 0.0f;
    walkEnded_ = false;
    victorySpeed();
}

void Player::shengliui() {
    if (UIManger* m = panels::manager("Player.shengliui")) m->Shengli();
}

void Player::chushi() {
    endVictory();
    if (eng::Camera* c = mCamera.get()) {
        c->object()->setActive(true);
        c->farClip = 400.0f;
    }
    if (eng::Camera* c = camRen.get()) c->object()->setActive(false);
    if (eng::Body* b = rgbd.get()) b->setGravity(true);
    arenaBody(false);
    setState(0);
    pd.curBlood = pd.blood;
    if (eng::SceneObject* start = startPoint("Player.chushi")) putAt(start->position());
    guandi = false;
    if (UIManger* m = UIManger::M.get()) m->Bos(false);  // out of the arena: no boss bar
    camMove = true;
    panels::showHealth(healthFraction());
    tc2 = 0;
}

void Player::chushi1() {
    endVictory();
    if (eng::Camera* main = eng::Camera::main(world())) main->object()->setActive(true);
    if (eng::Camera* c = camRen.get()) c->object()->setActive(false);
    if (eng::Body* b = rgbd.get()) b->setGravity(true);
    arenaBody(false);
    setState(0);
    pd.curBlood = pd.blood;
    Gsen* g = Gsen::gse.get();
    eng::SceneObject* first = g && !g->chusheng.empty() ? g->chusheng[0].get() : nullptr;
    if (first) putAt(first->position());
    else missing("Gsen.gse.chusheng has no first spawn point: chushi1 stays in place");
    if (eng::Camera* main = eng::Camera::main(world())) main->farClip = 400.0f;
    show(gg22.get(), false);
    guandi = false;
    if (UIManger* m = UIManger::M.get()) m->Bos(false);
    if (eng::AnimationControl* a = anim.get()) a->setEnabled(false);
    camMove = true;
    panels::showHealth(healthFraction());
    tc2 = 0;
}

void Player::Fuhuo() {
    if (eng::SceneObject* p = fuhuo.get()) putAt(p->position());
    pd.curBlood = pd.blood;
    camMove = true;
    countdead += 1;
    setState(0);
    tc2 = 0;
    panels::showHealth(healthFraction());
}

void Player::Fuhuoyd() {
    chushi();
    if (eng::SceneObject* start = startPoint("Player.Fuhuoyd")) putAt(start->position());
    panels::showHealth(healthFraction());
}

void Player::Fuhuox() {
    pd.curBlood = pd.blood;
    camMove = true;
    panels::showHealth(healthFraction());
    setState(0);
    tc2 = 0;
}

void Player::hiasfenghuo() {
    show(fenghuor.get(), true);
    show(fenghuoz.get(), true);
}

void Player::yaopin1(std::int32_t c) { pk.Shiyong1(c); }

namespace eng::detail {
// The pool binds as a list of its entries, oldest first.
template <class T>
struct IsSequence<ObjectQueue<T>> : std::true_type {
    using Element = Ref<T>;
};
}  // namespace eng::detail

// ---- reflection -------------------------------------------------------------------------------------

void Player::bind(eng::ClassBuilder<Player>& c) {
    c.staticField("pk", &Player::pk);
    c.staticField("DontDestrory", &Player::DontDestrory);
    c.staticField("_Player", &Player::_Player);
    c.field("anim", &Player::anim);
    c.field("mCamera", &Player::mCamera);
    c.field("countdead", &Player::countdead);
    c.field("amt", &Player::amt);
    c.field("pl", &Player::pl);
    c.field("pd", &Player::pd);
    c.field("speed", &Player::speed);
    c.field("rspeed", &Player::rspeed);
    c.field("zyrotate", &Player::zyrotate);
    c.field("cam", &Player::cam);
    c.field("zdd", &Player::zdd);
    c.field("guandi", &Player::guandi);
    c.field("rj", &Player::rj);
    c.field("jum", &Player::jum);
    c.field("jum2", &Player::jum2);
    c.field("jishi", &Player::jishi);
    c.field("tc2", &Player::tc2);
    c.field("rgbd", &Player::rgbd);
    c.field("arenaDrag", &Player::arenaDrag);
    c.field("fangyuq", &Player::fangyuq);
    c.field("zuoqi", &Player::zuoqi);
    c.field("ccccc", &Player::ccccc);
    c.field("jn", &Player::jn);  // the projectile pool reads as a list, oldest first
    c.field("skmesh", &Player::skmesh);
    c.field("camMove", &Player::camMove);
    c.field("v33", &Player::v33);
    c.field("tou", &Player::tou);
    c.field("vv", &Player::vv);
    c.field("ccc", &Player::ccc);
    c.field("ccc2", &Player::ccc2);
    c.field("mtime", &Player::mtime);
    c.field("victoryBeat", &Player::victoryBeat);
    c.field("camRen", &Player::camRen);
    c.field("moving", &Player::moving);
    c.field("dhfh", &Player::dhfh);
    c.field("dhfh2", &Player::dhfh2);
    c.field("jineng", &Player::jineng);
    c.field("zid", &Player::zid);
    c.field("fuhuo", &Player::fuhuo);
    c.field("hitVolume", &Player::hitVolume);
    c.field("fenghuoz", &Player::fenghuoz);
    c.field("fenghuor", &Player::fenghuor);
    c.field("gg22", &Player::gg22);
    c.field("killHeight", &Player::killHeight);
    c.field("pitchMin", &Player::pitchMin);
    c.field("pitchMax", &Player::pitchMax);
    c.field("shieldTime", &Player::shieldTime);

    c.method("Jump", &Player::Jump);
    c.method("Idel", &Player::Idel);
    c.method("Move", eng::overload<>(&Player::Move));
    c.method("Move", eng::overload<eng::Vec3>(&Player::Move));
    c.method("move1", &Player::move1);
    c.method("dimian", &Player::dimian);
    c.method("Guandi", &Player::Guandi);
    c.method("Addzb", &Player::Addzb);
    c.method("MStart", &Player::MStart);
    c.method("huanzhuang", &Player::huanzhuang);
    c.method("Shanghai", eng::overload<std::int32_t>(&Player::Shanghai));
    c.method("Shanghai", eng::overload<>(&Player::Shanghai));
    c.method("Shanghai", eng::overload<std::int32_t, eng::Ref<eng::SceneObject>>(&Player::Shanghai));
    c.method("Shanghaili", &Player::Shanghaili);
    c.method("Atk", &Player::Atk);
    c.method("Fangyu", &Player::Fangyu);
    c.method("Dead", &Player::Dead);
    c.method("Vmvo1", &Player::Vmvo1);
    c.method("endVictory", &Player::endVictory);
    c.method("shengli", &Player::shengli);
    c.method("shengli1", &Player::shengli1);
    c.method("playshengli", &Player::playshengli);
    c.method("shengliui", &Player::shengliui);
    c.method("chushi", &Player::chushi);
    c.method("chushi1", &Player::chushi1);
    c.method("Fuhuo", &Player::Fuhuo);
    c.method("Fuhuoyd", &Player::Fuhuoyd);
    c.method("Fuhuox", &Player::Fuhuox);
    c.method("hiasfenghuo", &Player::hiasfenghuo);
    c.method("yaopin1", &Player::yaopin1);
    c.method("Atk1", &Player::Atk1);
    c.method("ssssaa", &Player::ssssaa);
    c.method("yaopin", &Player::yaopin);
    c.method("houtui", &Player::houtui);
    c.method("sis1", &Player::sis1);
    c.method("sis2", &Player::sis2);
    c.method("Vmvo", &Player::Vmvo);
}
