#pragma once
// Stage hazards on timers: lightning strikes (LeiD, LeiD2), periodic flashes (leidian2), aiming
// parts (LGFH), self-hiding objects (lj, qiu) and periodic show-and-hide (ontig). None deals
// damage itself: the volumes and objects they switch carry the player contact volumes. Every
// timer counts the scaled frame time. "_ClipGray" is the strikes' shared material value, swept
// from 0 to at least 1 and reset to 0.
#include "animation/Animation.h"
#include "core/Bind.h"
#include "core/Component.h"
#include "core/Routine.h"
#include "physics/Physics.h"
#include "render/MeshRenderer.h"

/// One strike per activation: picture and collider on for `waittime` s, "_ClipGray" sweeping.
class LeiD : public eng::Component {
public:
    eng::Ref<eng::Collider> bx;
    float waittime = 1.0f;
    eng::Ref<eng::MeshRenderer> sp;
    bool ak = false;
    float speed = 1.0f;
    float timeCur = 0.0f;
    float timeMain = 0.0f;
    float zzz = 0.0f;

    void onEnabled() override;
    void onFrame() override;
    static void bind(eng::ClassBuilder<LeiD>& c);

private:
    eng::Routine end();
};

/// A strike every `timeMain` s, lasting until its progress reaches 1.
class LeiD2 : public eng::Component {
public:
    eng::Ref<eng::Collider> bx;
    float waittime = 1.0f;
    eng::Ref<eng::MeshRenderer> sp;  // the strike runs only when present
    bool ak = false;
    float speed = 1.0f;
    eng::Ref<eng::SceneObject> g2;
    float timeCur = 0.0f;
    float timeMain = 3.0f;
    float zzz = 0.0f;

    void onFrame() override;
    static void bind(eng::ClassBuilder<LeiD2>& c);
};

/// A flash re-armed every `time` s.
class leidian2 : public eng::Component {
public:
    eng::Ref<eng::MeshRenderer> m;   // may be absent; its object shows during a flash
    eng::Ref<eng::MeshRenderer> sp;  // may be absent; follows the same value
    float speed = 1.0f;
    float zzz = 0.0f;
    bool ak = false;
    float time = 1.0f;
    float curtm = 0.0f;

    void onEnabled() override;
    void onDisabled() override { ak = false; }
    void onFrame() override;
    static void bind(eng::ClassBuilder<leidian2>& c);

private:
    void arm();
};

/// An aiming part: turns towards the player for `timegeduan` s of every `timexux` s cycle, and
/// back to its start rotation in between.
class LGFH : public eng::Component {
public:
    float timechixu = 0.0f;
    float timegeduan = 10.0f;
    float timexux = 100.0f;
    float timecur = 0.0f;
    float rspeed = 0.0f;
    eng::Ref<eng::SceneObject> g;
    eng::Quat q{1, 0, 0, 0};
    eng::Ref<eng::AnimationControl> amtor;

    void onStart() override;
    void onFrame() override;
    void shang() {}
    void huifu() {}
    static void bind(eng::ClassBuilder<LGFH>& c);
};

/// Hides its own object after `time` s active (the timer is not reset on activation).
class lj : public eng::Component {
public:
    float time = 1.0f;
    float curtime = 0.0f;
    void onFrame() override;
    static void bind(eng::ClassBuilder<lj>& c);
};

/// Shows `g` for `cix` s, then keeps it hidden for `time` + `cix` s.
class ontig : public eng::Component {
public:
    float curtime = 0.0f;
    float time = 0.0f;
    eng::Ref<eng::SceneObject> g;
    float cix = 2.0f;

    void onStart() override;
    void onFrame() override;
    void press();
    static void bind(eng::ClassBuilder<ontig>& c);

private:
    eng::Routine hide();
};

/// Hides its own object 2 s after each activation.
class qiu : public eng::Component {
public:
    void onEnabled() override { callLater("sssss", 2.0f); }
    void sssss();
    static void bind(eng::ClassBuilder<qiu>& c);
};
