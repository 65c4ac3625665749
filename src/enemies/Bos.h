#pragma once
// The skill boss (Bos): stationary, one skill per `sstime` seconds while the player is within
// `distan`: a volley of homing bullets (zddd) from its spawn points in phase one, its two side
// parts' controllers for 5 s in phase two, the aiming parts and volleys in phase three. The
// player's bullets hurt it only in phase one (Shanghai); from phase two on only its weak point
// does (Bs, Shanghai2). Fractions are single precision: 0.6, 0.7 and 0.35 are compared widened
// to double, 0.25 in single precision.
//
// Dead (huo false) it takes no hits of either kind until chushi initialises it again, and its
// particle hazards (lizi) hurt no one.
#include <cstdint>
#include <vector>

#include "animation/Animation.h"
#include "core/Bind.h"
#include "core/Component.h"
#include "core/ObjectQueue.h"
#include "core/Routine.h"
#include "effects/StrikeMark.h"
#include "enemies/Boss.h"
#include "enemies/Hazards.h"
#include "particles/Particles.h"
#include "physics/Physics.h"
#include "render/MeshRenderer.h"

class Bos : public Boss, public effects::Foreseeable {
public:
    enum class BosState : std::int32_t { one = 0, tow = 1, three = 2 };
    enum class JnState : std::int32_t { fire = 0, mof = 1, qt = 2 };

    eng::Ref<eng::AnimationControl> anim;  // its own controller, off while it lives
    BosState bst = BosState::one;
    float distan = 0.0f;
    float curtime = 0.0f;
    float sstime = 0.0f;
    static inline eng::Ref<Bos> _bos;   // the boss that started last
    static inline eng::Ref<Bos> _bos2;
    eng::Ref<eng::ParticleSystem> ps, ps2;  // phase-two effects
    eng::Ref<eng::SceneObject> zg;          // the bullet placed last
    eng::Ref<eng::AnimationControl> fhl, fhr;  // the side parts
    eng::Ref<LGFH> lj1, lj2;                   // the aiming parts
    eng::ObjectQueue<eng::SceneObject> zdq;    // idle bullets
    std::vector<eng::Ref<eng::SceneObject>> zdz;  // all its bullets
    float tmepb = 0.0f;
    eng::Vec4 ys{0.0f}, er{0.0f}, san{0.0f};   // emission colours
    eng::Ref<eng::MeshRenderer> mrr;
    eng::Ref<eng::ParticleSystem> bs;          // phase-two aura (may be absent)
    bool huo = false;                          // alive and fighting
    eng::Ref<eng::SceneObject> spinbos2;       // the player's revival point here
    std::vector<eng::Ref<eng::SceneObject>> chushengPosition;  // volley spawn points
    float jindu = 0.0f;
    eng::Ref<eng::MeshRenderer> mr;
    eng::Ref<eng::SceneObject> fenghl, fenghr;
    std::int32_t curblood = 0;
    std::int32_t blood = 0;
    eng::Ref<eng::SceneObject> zd, g;
    eng::Ref<eng::SceneObject> target;
    float curtime1 = 0.0f;
    float sstimetime2 = 0.0f;
    std::string ico;                     // the portrait shown on the boss bar ("" keeps the bar's)
    std::string title = "机关守卫";      // the translation key of its name on the boss bar

    void onFrame() override;
    void onDisabled() override;
    /// Seconds until the next skill (below 0: none is coming), for its wind-up glow.
    float secondsToStrike() const override;

    // As a boss (Boss.h): the bullet's hit is the phase-one hit, a re-arm is chushi.
    void takeHit() override { Shanghai(); }
    float healthFraction() const override;
    void rearm() override { chushi(); }
    bool fighting() const override { return huo; }
    std::string nameKey() const override { return title; }
    std::string portrait() const override { return ico; }

    void chushi();
    void Fir();
    void GongJi() { Fir(); }
    void Jineng1() { volley(); }
    void Jineng2();
    void Jineng3() { volley(); }
    void huishouzd(eng::Ref<eng::SceneObject> gg);
    void Shanghai();
    void Shanghai2();
    void Shanghai(std::int32_t a);
    void Dead();
    void starta();
    void st() { setEnabled(true); }
    void fangyu() {}
    void PlayAim() {}
    void UseJueji() {}
    int zdqCount() const { return static_cast<int>(zdq.size()); }

    static void bind(eng::ClassBuilder<Bos>& c);

protected:
    void begin() override;

private:
    void volley();
    void aura();  // phase two's aura and emission colour
    eng::Routine sideParts();
};

/// The skill boss's homing bullet: re-aims at the player's aim point every `timelong` seconds
/// and flies until it touches the player.
class zddd : public eng::Component, public eng::ContactListener {
public:
    eng::Vec3 yspos{0.0f};
    float distance = 0.0f;
    float Speed = 0.0f;
    float timecur = 0.0f;
    float timelong = 2.0f;
    eng::Ref<eng::SceneObject> target;
    bool ccccc = false;

    void onStart() override;
    void onFrame() override;
    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<zddd>& c);
};

/// A homing missile placed in the scene: chases `target`, hurts the player on any contact and
/// is destroyed.
class WP_zd : public eng::Component, public eng::ContactListener {
public:
    float Speed = 0.0f;
    eng::Ref<eng::SceneObject> target;
    float timecur = 0.0f;
    float tiemaa = 2.0f;

    void onFrame() override;
    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<WP_zd>& c);
};

/// The skill boss's weak point: a body tagged "zd" entering it is a weak-point hit.
class Bs : public eng::Component, public eng::ContactListener {
public:
    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<Bs>&) {}
};

/// A particle hazard: its particles entering the player (one hit a frame however many) or
/// colliding with it hurt the player while the skill boss fights.
class lizi : public eng::Component, public eng::ParticleListener {
public:
    eng::Ref<eng::ParticleSystem> mParticleSys;
    float Lil = 1000.0f;
    std::vector<eng::Particle> enter;
    eng::Ref<eng::ParticleSystem> ps;
    std::int32_t enterNum = 0;

    void onStart() override;
    void onParticleTrigger(eng::ParticleSystem& s) override;
    void onParticleCollision(eng::ParticleSystem& s, eng::SceneObject& other) override;
    void pussh();
    static void bind(eng::ClassBuilder<lizi>& c);
};

/// Recolours particles: entering ones red, leaving ones green.
class TriggerScript : public eng::Component, public eng::ParticleListener {
public:
    eng::Ref<eng::ParticleSystem> ps;
    std::vector<eng::Particle> enter, exit;
    void onEnabled() override;
    void onParticleTrigger(eng::ParticleSystem& s) override;
    static void bind(eng::ClassBuilder<TriggerScript>& c);
};

/// Recolours entering particles red, with its two log lines.
class ParticleCallbackTest : public eng::Component, public eng::ParticleListener {
public:
    eng::Ref<eng::ParticleSystem> ps;
    std::vector<eng::Particle> enter, exit;
    std::int32_t numEnter = 0;
    void onStart() override;
    void onParticleTrigger(eng::ParticleSystem& s) override;
    void ssss();
    static void bind(eng::ClassBuilder<ParticleCallbackTest>& c);
};
