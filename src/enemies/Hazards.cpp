#include "enemies/Hazards.h"

#include <algorithm>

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
    sound::play(object(), "sfx/lightning.wav");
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
    clipGray(this, sp.get(), 0.0f);
    enable(sp.get(), false);
    enable(bx.get(), false);
}

void LeiD::onFrame() {
    if (!sp.get() || !ak) return;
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
        if (zzz < 1.0f) {
            zzz += dt * speed;
        } else {
            zzz = 0.0f;
            ak = false;
            enable(bx.get(), false);
            show(g2.get(), false);
        }
    }
    if (timeCur >= timeMain) {
        ak = true;
        timeCur = 0.0f;
        sound::play(object(), "sfx/lightning.wav");
        enable(bx.get(), true);
        zzz = 0.0f;
        show(g2.get(), true);
    } else {
        // The warning, a little before the strike.
        if (timeCur < timeMain - kLightningWarning && timeCur + dt >= timeMain - kLightningWarning)
            sound::play(object(), "sfx/lightning_warn.wav");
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
    ak = true;
    sound::play(object(), "sfx/lightning.wav");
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
    q = object()->rotation();
    enable(amtor.get(), false);
}

void LGFH::onFrame() {
    const float dt = eng::time::delta();
    eng::SceneObject* self = object();
    if (timecur < timegeduan) {
        if (Player* p = Player::_Player.get()) {
            const eng::Vec3 to = p->object()->position() - self->position();
            const eng::Vec3 f = glm::mix(self->forward(), to, std::clamp(rspeed, 0.0f, 1.0f));
            if (glm::dot(f, f) > 1e-12f) self->setRotation(eng::lookRotation(f));
        }
    } else if (timecur > timexux) {
        timecur = 0.0f;
    } else {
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

void ontig::press() {
    if (eng::SceneObject* o = g.get()) {
        o->setActive(true);
        startRoutine(hide());
    }
}

eng::Routine ontig::hide() {
    co_await eng::waitSeconds(cix);
    show(g.get(), false);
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
