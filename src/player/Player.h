#pragma once
// Player: the one player character. It survives scene loads and everything else reaches it
// through Player::_Player. Each physics step it reads the keys W, A, S, D and the two virtual
// joysticks, moves and turns the character, selects the movement animation through the
// integer parameter "State" of `amt`, walks the victory walk and regenerates health. It also
// carries the jump, the ground contact, the arena entry, the mount slot, and the damage, death,
// revival, victory and potion operations.
//
// "State": 0 idle, 1 forward (own -Z), 2 left, 3 right, 4 back, 5 jump and defence, 6 attack,
// 7 dead.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "core/Bind.h"
#include "core/Component.h"
#include "core/ObjectQueue.h"
#include "core/Routine.h"
#include "inventory/packet.h"
#include "physics/Physics.h"
#include "player/PlayerDate.h"
#include "render/Camera.h"

class Player : public eng::Component, public eng::ContactListener {
public:
    /// Declared with the game; the operations write the numbers of "State" instead.
    enum class AnimTion { Idel = 0, Att = 1, MoveRight = 2, MoveLeft = 3, MoveFront = 4, MoveBack = 5, FangYu = 6, Jump = 7 };
    /// The two kinds of revival: in place ("yuan di") and at the stage start.
    enum class ENUM_FH { yuandi = 0, chushi = 1 };

    static inline packet pk;                 // the backpack, for the whole run
    static inline bool DontDestrory = false; // never read
    static inline eng::Ref<Player> _Player;  // the single live instance

    eng::Ref<eng::AnimationControl> anim;    // on the own object, found at start: the victory clip
    eng::Ref<eng::Camera> mCamera;           // the main camera, or the follow camera's
    std::int32_t countdead = 0;              // revivals in place
    eng::Ref<eng::AnimationControl> amt;     // the model's controller: "State"
    eng::Ref<eng::SceneObject> pl;           // aim point
    PlayerDate pd;
    float speed = 0.0f;
    float rspeed = 0.0f;                     // turning factor of the view joystick
    bool zyrotate = false;                   // true: view joystick only yaws about the world up
    eng::Ref<eng::SceneObject> cam;          // camera anchor
    eng::Ref<eng::SceneObject> zdd;          // pitch pivot
    bool guandi = false;                     // in the boss arena ("pass")
    eng::Ref<eng::Body> rj;                  // receives the jump force
    float jum = 100.0f;                      // jump force
    std::int32_t jum2 = 2;                   // jumps left before the next ground contact
    bool jishi = true;                       // on the ground
    std::int32_t tc2 = 0;                    // last "State" of an own action
    eng::Ref<eng::Body> rgbd;                // gravity switch, knock-back and pushes
    float arenaDrag = 0.9f;                  // rgbd's drag in the arena, where gravity is off
    eng::Ref<eng::SceneObject> fangyuq;      // the shield ("defence ball")
    std::vector<eng::Ref<eng::SceneObject>> zuoqi;  // the current mount
    std::int32_t ccccc = 0;
    eng::ObjectQueue<eng::SceneObject> jn;          // pool of idle attack projectiles, oldest first
    eng::Ref<eng::Component> skmesh;         // the body mesh (clothes swapping)
    bool camMove = true;                     // the movement joystick may move the player
    eng::Vec3 v33{0.0f};
    eng::Ref<eng::SceneObject> tou;          // head point
    eng::Vec3 vv{0.0f};                      // victory walk's smoothing velocity
    std::int32_t ccc = 0;                    // regeneration step counter
    std::int32_t ccc2 = 10;                  // regeneration period - 1
    float mtime = 0.0f;                      // seconds in the victory walk
    /// The victory walk shows the results no sooner than this (game seconds after the boss
    /// fell, as the black warrior's victory panel waits), so the fall plays out first.
    float victoryBeat = 2.0f;
    eng::Ref<eng::Camera> camRen;            // the victory cut-scene camera
    bool moving = false;                     // the victory walk is on
    eng::Ref<eng::SceneObject> dhfh, dhfh2;
    eng::Ref<eng::SceneObject> jineng;
    eng::Ref<eng::SceneObject> zid;
    eng::Ref<eng::SceneObject> fuhuo;        // the revival point
    /// The trigger volume that enemy bullets and particle hazards hit (on its own layer, which
    /// touches only enemy bullets); the solid capsule on the player's object walks.
    eng::Ref<eng::Collider> hitVolume;
    eng::Ref<eng::SceneObject> fenghuoz, fenghuor;
    eng::Ref<eng::SceneObject> gg22;
    /// Below this height the player has fallen out of the stage: it is reported and put back
    /// on the stage's start point.
    float killHeight = -50.0f;
    /// The view joystick pitches zdd within this range (degrees about its own X, up negative).
    float pitchMin = -60.0f;
    float pitchMax = 60.0f;
    /// Seconds the shield stays up after Fangyu.
    float shieldTime = 1.0f;

    void onCreate() override;
    void onStart() override;
    void onStep() override;
    void onContactBegin(const eng::Contact& c) override;
    void onContactEnd(const eng::Contact& c) override;
    void onOverlapBegin(const eng::Contact& c) override;

    // --- movement (controller) ---
    void Jump();
    void Idel();  // "idle": the movement joystick's drag ended
    void Move();
    void Move(eng::Vec3) {}
    void move1(eng::Vec3 v);
    void dimian(bool a) { jishi = a; }  // "ground"
    void Guandi();                      // enter the boss arena
    /// Keeps the player at least `distance` from `boss` across the ground (stepping back the way
    /// she came, +Z, when she stands on it): the arena entry never leaves her inside the boss.
    void stepClearOf(eng::SceneObject* boss, float distance);
    void Addzb(eng::Ref<eng::SceneObject> g);
    void MStart();
    void huanzhuang(eng::Ref<eng::Component>) {}  // "change clothes"

    // --- combat, death, revival ---
    void Shanghai(std::int32_t a);      // "damage": stunning
    void Shanghai();                    // knock-back, 20
    void Shanghai(std::int32_t a, eng::Ref<eng::SceneObject> g);
    void Shanghaili(eng::Vec3) {}
    void Atk();
    void Fangyu();                      // "defend"
    void Dead();
    /// pd.curBlood over pd.blood (0 for a maximum of 0): what the health bar shows.
    float healthFraction() const;
    void Vmvo1();
    /// The victory is over (a new run, the way back to the menu): the walking speed the victory
    /// raised to 9 goes back to the stage's own.
    void endVictory();
    void shengli();                     // "victory"
    void shengli1();
    void playshengli();
    void shengliui();
    void chushi();                      // "initial": restart at the stage start
    void chushi1();
    void Fuhuo();                       // "revive" in place
    void Fuhuoyd();                     // revive at the stage start
    void Fuhuox();
    void hiasfenghuo();
    void yaopin1(std::int32_t c);       // "potion" of quick slot c
    void Atk1() {}
    void ssssaa() {}
    void yaopin() {}
    void houtui(float) {}               // "step back"

    // Routines that nothing in the game starts; buttons and clip events may.
    void sis1();  // after 0.5 s: "State" 0
    void sis2();  // off the ground for 1 s, then two jumps again
    void Vmvo();  // after 1 s: Vmvo1

    bool isDuplicate() const { return duplicate_; }

    static void bind(eng::ClassBuilder<Player>& c);

private:
    /// In the arena rgbd's drag is at least `arenaDrag`, so a push or knock-back with gravity off
    /// dies away rather than carrying the player off for good; leaving puts its own drag back.
    void arenaBody(bool arena);
    void victorySpeed();  // the victory walk's speed of 9, the own one kept
    bool victorySpeedOn_ = false;
    bool walkEnded_ = false;  // the walk reached its end; the results wait for victoryBeat
    float ownSpeed_ = 0.0f;
    bool arenaDragOn_ = false;
    float ownDrag_ = 0.0f;
    eng::Routine sis(float a);  // end of a jump
    eng::Routine sis5();        // end of a defence: back to idle
    eng::Routine lowerShield(); // end of a defence: the shield comes down (an air jump keeps it)
    eng::RoutineId jumpEnd_{}, defenceEnd_{}, shieldDown_{};
    eng::Routine sis1Run();
    eng::Routine sis2Run();
    eng::Routine VmvoRun();
    void setState(int v);
    /// Damage that cannot go below 0; a lethal one runs Dead(), any other shows the reaction.
    void lose(std::int32_t a);
    /// The hit reaction on the controller's layer "Hit" (over whatever "State" plays; it ends by
    /// itself and leaves "State" alone, so she is back in her former state after it).
    void flinch();
    void putAt(const eng::Vec3& p);
    /// The stage start point, SpainPos.ScenePos.pos[0], or nothing after a report.
    eng::SceneObject* startPoint(const char* who);
    void missing(const std::string& what);
    bool duplicate_ = false;
};
