/*
 * Runs the timed hazards (lightning strikes, a turning emplacement, objects that appear and
 * vanish) and a swinging door. Nearly all of it is counters advanced in onFrame by the frame time
 * and compared with limits set in the bound fields; LeiD and ontig also use a routine to switch
 * things off after a delay. The hazards work independently of one another and share just the small
 * helpers below, which accept null, so an unset reference skips that effect. The door differs in
 * that it can be opened from elsewhere, through the static mm.
 */
#include "enemies/Hazards.h"

#include <algorithm>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "enemies/Bullets.h"
#include "player/Player.h"
#include "common/Sound.h"

namespace {
void clipGray(const eng::Component* who, eng::MeshRenderer* r, float v) { enemies::setFloat(who, r, "_ClipGray", v); }
void enable(eng::Component* c, bool on) {
    if (c) c->setEnabled(on);
}
void show(eng::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

// ---- LeiD -----------------------------------------------------------------------------------

void LeiD::onEnabled() {
    ak = true;
    sound::play(object(), "sfx/lightning.ogg");
    enable(sp.get(), true);
    zzz = 0.0f;
    enable(bx.get(), true);
    startRoutine(end());
}

eng::Routine LeiD::end() {
    co_await eng::waitSeconds(waittime);
    // The strike is over: the sweep ends with it (it would otherwise start again from 0 on a
    // hidden picture when the timer beats the sweep's last step).
    ak = false;
    zzz = 0.0f;
    // Back to 0 so the next activation does not begin on the last strike's final value.
    clipGray(this, sp.get(), 0.0f);
    enable(sp.get(), false);
    enable(bx.get(), false);
}

void LeiD::onFrame() {
    if (!sp.get() || !ak) return;
    // Written before it is advanced, so both ends of the sweep are shown: with speed 2 and frames
    // of 0.125 s the values are 0, 0.25, 0.5, 0.75 and 1, and then ak stops it.
    clipGray(this, sp.get(), zzz);
    if (zzz < 1.0f) zzz += eng::time::delta() * speed;
    else ak = false;
}

void LeiD::bind(eng::ClassBuilder<LeiD>& c) {
    c.field("bx", &LeiD::bx);
    c.field("waittime", &LeiD::waittime);
    c.field("sp", &LeiD::sp);
    c.field("ak", &LeiD::ak);
    c.field("speed", &LeiD::speed);
    c.field("timeCur", &LeiD::timeCur);
    c.field("timeMain", &LeiD::timeMain);
    c.field("zzz", &LeiD::zzz);
}

// The strike's warning sounds this long before it.
constexpr float kLightningWarning = 0.9f;

// ---- LeiD2 ----------------------------------------------------------------------------------

void LeiD2::onFrame() {
    const float dt = eng::time::delta();
    if (sp.get() && ak) {
        // Here zzz only times the strike, which lasts about 1 / speed seconds: half a second at
        // speed 2. Then bx and g2 go off together.
        if (zzz < 1.0f) {
            zzz += dt * speed;
        } else {
            zzz = 0.0f;
            ak = false;
            enable(bx.get(), false);
            show(g2.get(), false);
        }
    }
    // Comes after the sweep, so when a strike ends on the frame the next is due, the new one wins
    // and bx stays on. The warning below sounds only on the frame that crosses its mark: with
    // timeMain 5 that is the step from under 4.1 to 4.1 or more. A timeMain of 0.9 or less gives
    // no warning, as timeCur never starts below the mark.
    if (timeCur >= timeMain) {
        ak = true;
        timeCur = 0.0f;
        sound::play(object(), "sfx/lightning.ogg");
        enable(bx.get(), true);
        zzz = 0.0f;
        show(g2.get(), true);
    } else {
        // The warning, a little before the strike.
        if (timeCur < timeMain - kLightningWarning && timeCur + dt >= timeMain - kLightningWarning)
            sound::play(object(), "sfx/lightning_warn.ogg");
        timeCur += dt;
    }
}

void LeiD2::bind(eng::ClassBuilder<LeiD2>& c) {
    c.field("bx", &LeiD2::bx);
    c.field("waittime", &LeiD2::waittime);
    c.field("sp", &LeiD2::sp);
    c.field("ak", &LeiD2::ak);
    c.field("speed", &LeiD2::speed);
    c.field("g2", &LeiD2::g2);
    c.field("timeCur", &LeiD2::timeCur);
    c.field("timeMain", &LeiD2::timeMain);
    c.field("zzz", &LeiD2::zzz);
}

// ---- leidian2 -------------------------------------------------------------------------------

void leidian2::arm() {
    // zzz is left alone, so arming during a sweep lets that sweep run on instead of starting it
    // again.
    ak = true;
    sound::play(object(), "sfx/lightning.ogg");
    if (eng::MeshRenderer* r = m.get()) show(r->object(), true);
}

void leidian2::onEnabled() { arm(); }

void leidian2::onFrame() {
    const float dt = eng::time::delta();
    if (ak) {
        if (zzz < 1.0f) {
            zzz += dt * speed;
            clipGray(this, m.get(), zzz);
        } else {
            zzz = 0.0f;
            ak = false;
            if (eng::MeshRenderer* r = m.get()) {
                clipGray(this, r, 0.0f);
                show(r->object(), false);
            }
        }
        // Outside the branches so that sp also gets the 0 of the closing frame, not just the
        // rising values.
        clipGray(this, sp.get(), zzz);
    }
    if (curtm >= time) {
        curtm = 0.0f;
        arm();
    } else {
        curtm += dt;
    }
}

void leidian2::bind(eng::ClassBuilder<leidian2>& c) {
    c.field("m", &leidian2::m);
    c.field("sp", &leidian2::sp);
    c.field("speed", &leidian2::speed);
    c.field("zzz", &leidian2::zzz);
    c.field("ak", &leidian2::ak);
    c.field("time", &leidian2::time);
    c.field("curtm", &leidian2::curtm);
}

// ---- LGFH -----------------------------------------------------------------------------------

void LGFH::onStart() {
    if (!amtor.get()) amtor = object()->getComponent<eng::AnimationControl>();
    // The resting pose, taken before onFrame first turns the object; the return phase turns back
    // to it.
    q = object()->rotation();
    enable(amtor.get(), false);
}

void LGFH::onFrame() {
    const float dt = eng::time::delta();
    eng::SceneObject* self = object();
    // One cycle has two phases: with timegeduan 3 and timexux 5 it faces the player for 3 s, then
    // turns back to q for 2 s. A timexux below timegeduan leaves no return phase.
    if (timecur < timegeduan) {
        if (Player* p = Player::_Player.get()) {
            const eng::Vec3 to = p->object()->position() - self->position();
            // `to` keeps its length, so a distant player pulls harder: with rspeed 0.5, facing +Z
            // and the player 10 units along +X, the mix is (5, 0, 0.5), about 84 degrees round.
            // The check below skips a zero vector, which has no direction.
            const eng::Vec3 f = glm::mix(self->forward(), to, std::clamp(rspeed, 0.0f, 1.0f));
            if (glm::dot(f, f) > 1e-12f) self->setRotation(eng::lookRotation(f));
        }
    } else if (timecur > timexux) {
        timecur = 0.0f;
    } else {
        // Covers a share of the remaining angle each frame, so it slows as it nears q; the clamp
        // stops a long frame from overshooting.
        self->setRotation(glm::slerp(self->rotation(), q, std::clamp(dt * rspeed, 0.0f, 1.0f)));
    }
    timecur += dt;
}

void LGFH::bind(eng::ClassBuilder<LGFH>& c) {
    c.field("timechixu", &LGFH::timechixu);
    c.field("timegeduan", &LGFH::timegeduan);
    c.field("timexux", &LGFH::timexux);
    c.field("timecur", &LGFH::timecur);
    c.field("rspeed", &LGFH::rspeed);
    c.field("g", &LGFH::g);
    c.field("amtor", &LGFH::amtor);
    c.method("shang", &LGFH::shang);
    c.method("huifu", &LGFH::huifu);
}

// ---- lj, ontig, qiu -------------------------------------------------------------------------

void lj::onFrame() {
    if (curtime > time) {
        // Cleared before the object goes inactive, so its next activation gets the full time
        // again.
        curtime = 0.0f;
        object()->setActive(false);
    } else {
        curtime += eng::time::delta();
    }
}

void lj::bind(eng::ClassBuilder<lj>& c) {
    c.field("time", &lj::time);
    c.field("curtime", &lj::curtime);
}

void ontig::onStart() { show(g.get(), false); }

void ontig::onFrame() {
    if (curtime > time) press();
    else curtime += eng::time::delta();
}

// Also bound by name, so it can be triggered before the timer runs out.
void ontig::press() {
    if (eng::SceneObject* o = g.get()) {
        o->setActive(true);
        startRoutine(hide());
    }
}

float ontig::secondsToStrike() const {
    const eng::SceneObject* o = g.get();
    // 0 while the object is out, otherwise the time left: with time 4 and curtime 1.5 it is 2.5.
    return o && o->activeSelf() ? 0.0f : std::max(time - curtime, 0.0f);
}

eng::Routine ontig::hide() {
    co_await eng::waitSeconds(cix);
    show(g.get(), false);
    // curtime stays above time until this point, so the next countdown starts only once the object
    // is hidden.
    curtime = 0.0f;
}

void ontig::bind(eng::ClassBuilder<ontig>& c) {
    c.field("curtime", &ontig::curtime);
    c.field("time", &ontig::time);
    c.field("g", &ontig::g);
    c.field("cix", &ontig::cix);
    c.method("press", &ontig::press);
}

void qiu::sssss() { object()->setActive(false); }

void qiu::bind(eng::ClassBuilder<qiu>& c) { c.method("sssss", &qiu::sssss); }

// ---- shandian --------------------------------------------------------------------------------

void shandian::onStart() { light(false); }

void shandian::light(bool on) {
    lit_ = on;
    eng::SceneObject* o = object();
    // Switches the children and not its own object, which has to stay active for onFrame to keep
    // counting.
    for (size_t i = 0; i < o->childCount(); ++i) o->child(i)->setActive(on);
}

void shandian::onFrame() {
    const float dt = eng::time::delta();
    // A starting delay that is served once, since cutime is never reset here. With dengtime 2,
    // runtime 3 and cztime 1 the children stay dark for 5 s, light for 1 s, then repeat 3 s dark
    // and 1 s lit.
    if (cutime < dengtime) {
        cutime += dt;
        return;
    }
    if (curruntime < runtime) {
        curruntime += dt;  // dark
        return;
    }
    // lit_ limits the switching to the first lit frame. curruntime stays at or above runtime until
    // the reset below, which keeps control in this part.
    if (!lit_) light(true);
    curruntime += dt;
    curcztime1 += dt;
    if (curcztime1 >= cztime) {
        light(false);
        curcztime1 = 0.0f;
        curruntime = 0.0f;
    }
}

void shandian::bind(eng::ClassBuilder<shandian>& c) {
    c.field("dengtime", &shandian::dengtime);
    c.field("cutime", &shandian::cutime);
    c.field("runtime", &shandian::runtime);
    c.field("curruntime", &shandian::curruntime);
    c.field("cztime", &shandian::cztime);
    c.field("curcztime1", &shandian::curcztime1);
    c.property("lit", &shandian::lit, static_cast<void (shandian::*)(bool)>(nullptr));
}

// ---- Men -------------------------------------------------------------------------------------

void Men::onStart() {
    // The door started last is the one Menm() opens.
    mm = this;
    if (leaves.empty())
        for (size_t i = 0; i < object()->childCount(); ++i) leaves.emplace_back(object()->child(i));
    shut_.clear();
    // Kept index for index with leaves; an empty leaf gets a placeholder so that the later ones
    // still match their own pose.
    for (const auto& l : leaves) shut_.push_back(l ? l->localRotation() : eng::Quat(1, 0, 0, 0));
}

bool Men::settings(float& swing, float& seconds, float& stay) {
    if (ccc.size() < 3) {
        if (!reported_)
            eng::log().error("Men on \"" + object()->path() + "\": ccc holds " + std::to_string(ccc.size()) +
                             " settings, the door needs three (swing degrees, tenths of a second, seconds open); it stays shut");
        reported_ = true;
        return false;
    }
    // For example ccc = {90, 15, 4} means a 90 degree swing taking 1.5 s, then 4 s open. Negative
    // times become 0.
    swing = float(ccc[0]);
    seconds = std::max(0.0f, float(ccc[1]) / 10.0f);
    stay = std::max(0.0f, float(ccc[2]));
    return true;
}

void Men::Menm() {
    if (Men* door = mm.get()) door->open();
}

void Men::open() {
    float swing, seconds, stay;
    // Ignored while opening or standing fully open, so touching an open door does not extend its
    // stay. A closing door does turn round, and continues from its present openness.
    if (!settings(swing, seconds, stay) || direction_ == 1 || (direction_ == 0 && openness_ >= 1.0f)) return;
    direction_ = 1;
    openFor_ = 0.0f;
}

void Men::onOverlapBegin(const eng::Contact& c) {
    if (c.tag == "Player") open();
}

void Men::onFrame() {
    float swing, seconds, stay;
    if (!settings(swing, seconds, stay)) return;
    const float dt = eng::time::delta();
    if (direction_ == 0) {
        // Open: shut again after `stay` seconds (0: never).
        if (openness_ >= 1.0f && stay > 0.0f && (openFor_ += dt) >= stay) direction_ = -1;
        if (direction_ == 0) return;
    }
    // Openness is a fraction of the whole swing: with seconds 1.5 a frame of 0.15 s moves it by
    // 0.1, or 9 degrees of a 90 degree swing. Zero seconds jumps straight to the end, which also
    // avoids the division.
    openness_ = seconds > 0.0f ? std::clamp(openness_ + float(direction_) * dt / seconds, 0.0f, 1.0f)
                               : (direction_ > 0 ? 1.0f : 0.0f);
    // The clamp makes the end values exact, so reaching either one brings the door to rest.
    if (openness_ >= 1.0f || openness_ <= 0.0f) direction_ = 0;
    // Held at 0 while the door moves, so the stay is counted from the moment it is fully open.
    openFor_ = 0.0f;
    for (size_t i = 0; i < leaves.size() && i < shut_.size(); ++i)
        if (eng::SceneObject* l = leaves[i].get()) {
            // Neighbouring leaves swing opposite ways. The angle is applied to the stored shut
            // pose and not to the current one, so no error builds up and openness 0 restores that
            // pose.
            const float angle = (i % 2 == 0 ? swing : -swing) * openness_;
            l->setLocalRotation(shut_[i] * glm::angleAxis(glm::radians(angle), eng::Vec3(0, 1, 0)));
        }
}

void Men::bind(eng::ClassBuilder<Men>& c) {
    c.field("ccc", &Men::ccc);
    c.staticField("mm", &Men::mm);
    c.field("leaves", &Men::leaves);
    c.staticMethod("Menm", &Men::Menm);
    c.method("open", &Men::open);
    c.property("openness", &Men::openness, static_cast<void (Men::*)(float)>(nullptr));
}
