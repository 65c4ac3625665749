#pragma once
// Stage hazards on timers: lightning strikes (LeiD, LeiD2), periodic flashes (leidian2), aiming
// parts (LGFH), self-hiding objects (lj, qiu), periodic show-and-hide (ontig), a blinking bolt
// (shandian) and a door that swings open as the player comes (Men). None deals
// damage itself: the volumes and objects they switch carry the player contact volumes. Every
// timer counts the scaled frame time. "_ClipGray" is the strikes' shared material value, swept
// from 0 to at least 1 and reset to 0.
#include <cstdint>
#include <vector>

#include "animation/Animation.h"
#include "core/Bind.h"
#include "core/Component.h"
#include "core/Handle.h"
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

/// A blinking bolt. After a first delay of `dengtime` s it is dark for `runtime` s, then lit for
/// `cztime` s, and so on; lit means the objects below its own are shown (its own object stays
/// on, so it keeps counting). With `runtime` 0 or less the dark spell lasts one frame.
///
///   Bolt { shandian { dengtime: 0.5, runtime: 2.5, cztime: 0.2 }  Streak { MeshHolder ... } }
class shandian : public eng::Component {
public:
    float dengtime = 1.0f;    // first delay
    float cutime = 0.0f;      // its timer
    float runtime = 0.0f;     // dark spell
    float curruntime = 0.0f;  // its timer
    float cztime = 1.0f;      // lit spell
    float curcztime1 = 0.0f;  // its timer

    void onStart() override;
    void onFrame() override;
    /// Whether the bolt shows now.
    bool lit() const { return lit_; }
    static void bind(eng::ClassBuilder<shandian>& c);

private:
    void light(bool on);
    bool lit_ = false;
};

/// A door: its leaves swing open when the player walks into its trigger volume, and shut again
/// after a while. `ccc` holds its three settings: the swing in degrees, the time the swing takes
/// in tenths of a second, and the seconds it stays open (0: it stays open). Leaf i turns about
/// its own vertical axis, the even ones by +swing and the odd ones by -swing, so a pair opens
/// like double doors. `mm` is the door that started last; Menm() opens it.
///
///   Door { Collider { trigger: true }  Men { ccc: [80, 8, 6], leaves: [{"object": "/Door/L"}, {"object": "/Door/R"}] } }
class Men : public eng::Component, public eng::ContactListener {
public:
    std::vector<std::int32_t> ccc;
    static inline eng::Ref<Men> mm;
    std::vector<eng::Ref<eng::SceneObject>> leaves;  // empty: the objects right below its own

    void onStart() override;
    void onFrame() override;
    void onOverlapBegin(const eng::Contact& c) override;
    /// Reads the first three settings of `mm` and opens that door.
    static void Menm();
    /// Opens this door (nothing while it is open or opening).
    void open();
    /// 0 shut, 1 open.
    float openness() const { return openness_; }
    static void bind(eng::ClassBuilder<Men>& c);

private:
    bool settings(float& swing, float& seconds, float& stay);
    std::vector<eng::Quat> shut_;
    float openness_ = 0.0f;
    int direction_ = 0;   // +1 opening, -1 shutting
    float openFor_ = 0.0f;
    bool reported_ = false;
};
