#pragma once
// The boss family driven by a phase and a skill state (BosB), and the black warrior built on it
// (BosHws), with its shield fade (bosHWsfy), its report volume (bosTriger) and the animation-state
// hook that returns a controller to idle (caa).
//
// Phase (BosState) follows the health fraction CurBlood / Blood, computed and compared in single
// precision: at most 0.6f is phase two (so 600 of 1000, 0.6000000238, is phase two), below 0.25f
// phase three (100 of 400 is not). Skill state
// (JnState): Qt ready, MF defending (hits ignored, no actions, no turning) for 10 s after a
// defence check found more than `jianshoblood` damage since the last defence.
//
// "State" of the black warrior's controller: 0 idle (SetStart, DaiJI, caa), 1 attack (Gongji,
// Gongji344), 2 heavy attack (Gongji1, Gongji2), 3 defence (Ssss), 4 death (Dead). The attack
// clips' events call atk1 (one bullet from the pool zdq) and Gongji344 (the ground spike); a
// state carrying the hook caa sets "State" back to 0.
#include <cstdint>
#include <string>

#include "animation/Animation.h"
#include "core/Bind.h"
#include "core/Component.h"
#include "core/ObjectQueue.h"
#include "core/Routine.h"
#include "effects/StrikeMark.h"
#include "enemies/Boss.h"
#include "gamestate/CallBack.h"
#include "physics/Physics.h"
#include "render/MeshRenderer.h"

class BosB : public Boss, public effects::Foreseeable {
public:
    enum class BosState : std::int32_t { one = 0, tow = 1, three = 2 };
    enum class JnState : std::int32_t { Fire = 0, MF = 1, Qt = 2 };

    static inline eng::Ref<BosB> _Bosb;  // the boss that started last
    float tempb = 1.0f;                  // last health fraction
    CallBack<> c, c2;
    std::string ico;                     // the portrait shown on the boss bar (a picture path)
    std::string title = "黑武士";        // the translation key of its name on the boss bar
    eng::Ref<eng::SceneObject> jnengdaoci;  // the ground spike placed under the player
    float jianshoblood = 100.0f;         // damage to exceed before a defence
    eng::Vec3 tem3{0.0f};
    eng::Vec3 v3{0.0f};                  // horizontal direction to the target
    std::int32_t Blood = 0;
    std::int32_t CurBlood = 0;
    std::int32_t tempCurBlood = 0;
    eng::Ref<eng::AnimationControl> animator;
    float FxDistan = 1000.0f;            // acts only while the player is closer than this
    BosState Bosstate = BosState::one;
    JnState Jnstate = JnState::Qt;
    float Fytime = 5.0f;                 // seconds between actions
    float Curtime = 0.0f;
    eng::Ref<eng::SceneObject> target;   // what the boss faces
    bool IsLift = true;                  // alive
    float timeblood = 10.0f;             // seconds between defence checks
    float timecurblood = 0.0f;
    std::int32_t addblood = 0;           // damage since the last defence

    virtual void SetStart() {}
    virtual void ChuShi() {}
    virtual void Gongji() {}
    virtual void Gongji1() {}
    virtual void Gongji2() {}
    virtual void Fangyu();
    virtual eng::Routine Ssss();
    virtual void DaiJI();
    virtual void XingDong() {}
    virtual void Shanghai(std::int32_t a);
    virtual void Shanghai();
    virtual void ChangeState(float a);
    virtual void Dead();
    virtual void Gongji344();
    virtual void UpLj();
    /// Seconds until the next action (below 0: none is coming), for its wind-up glow.
    float secondsToStrike() const override;

    // As a boss (Boss.h): the bullet's hit is the fixed hit of 100.
    void takeHit() override { Shanghai(); }
    float healthFraction() const override;
    /// A fight from the start: full health, standing, phase one, ready, idle, no routine left
    /// over (the defence's or the victory's).
    void rearm() override;
    bool fighting() const override { return IsLift; }
    std::string nameKey() const override { return title; }
    std::string portrait() const override { return ico; }

    eng::Routine shengli();
    void OnTriger(eng::Ref<eng::SceneObject>) {}
    void aaaa();
    void bbb() {}
    void sssssss() { c(); }

    static void bind(eng::ClassBuilder<BosB>& c);

protected:
    void begin() override;
    void setState(int v);
    void say(const std::string& line);  // the boss's fixed diagnostic lines
};

class BosHws : public BosB {
public:
    eng::Ref<eng::SceneObject> fangy2;   // the defence shield
    eng::Ref<eng::SceneObject> jineng3;
    static inline eng::ObjectQueue<eng::SceneObject> zdq;  // idle bullets of every black warrior
    eng::Ref<eng::SceneObject> gemp;     // the bullet fired last
    eng::Ref<eng::SceneObject> zdpos;    // the muzzle
    std::string zd;                      // the bullet template
    float shanghaili = 100.0f;

    void onFrame() override { UpLj(); }

    void SetStart() override;
    void Gongji() override;
    void Gongji1() override;
    void Gongji2() override;
    eng::Routine Ssss() override;
    void DaiJI() override;
    void XingDong() override;
    void Dead() override;
    /// As the family's, and the shield comes down.
    void rearm() override;
    void atk1();
    /// Idle bullets waiting in zdq (for scripts).
    int zdqCount() const { return static_cast<int>(zdq.size()); }

    static void bind(eng::ClassBuilder<BosHws>& c);
};

/// The shield's fade-in: "_Cutoff" falls from 1 over about a second; the shield hides itself
/// 10 s after it is shown.
class bosHWsfy : public eng::Component {
public:
    float a = 1.0f;
    float b = 0.0f;
    eng::Ref<eng::MeshRenderer> m;

    void onEnabled() override;
    void onFrame() override;
    void onDisabled() override;
    static void bind(eng::ClassBuilder<bosHWsfy>& c);

private:
    eng::Routine hide();
    void cutoff(float v);
};

/// A trigger volume that tells its boss when the player enters.
class bosTriger : public eng::Component, public eng::ContactListener {
public:
    eng::Ref<BosB> b;
    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<bosTriger>& c);
};

/// An animation-state hook: entering the state it is listed on sets "State" to 0.
class caa : public eng::Component {
public:
    void OnStateEnter();
    static void bind(eng::ClassBuilder<caa>& c);
};
