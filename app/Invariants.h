#pragma once
// What must hold in every frame of play, checked from outside the game the way a tester's eye
// would: by the input given and by what the game shows and stores. The automatic player
// (AutoPlay.h) checks them after each frame it plays; `--replay FILE --check` checks them over a
// recording, so the frame at which one broke can be played again and looked at.
//
//   autoplay::Invariants check(session, &store);
//   for each frame: for each event e: check.input(e); apply(session, e);
//                   world.frame(dt);
//                   if (!check.afterFrame()) report(check.broken());
//
// The invariants:
//   - controls answer: a drag on the movement stick moves the player and one on the view stick
//     turns her, unless she is dead, the stage is paused or a panel or screen covers it; a click
//     on a visible, enabled button changes something (a panel, the scene, the player, the game
//     state) within a second; keys held while a screen covers the stage move nobody;
//   - the shown state is the stored state: the stage panel's and the results panel's record
//     (attempts, best time, revivals), the name field, the chosen language; records never get
//     worse and a best time of 0 is never stored;
//   - an alive player is never in the death pose, neither the controller's state nor the drawn
//     bones (standing idle, her figure is drawn upright and near her standing pose, in its own
//     frame: turned round on the spot, as the victory clip turns it, she still stands);
//     positions and health are numbers, health stays within 0..max, for the player and the bosses;
//   - no screen without a way out: the map-change overlay does not stay up;
//   - no error line in the log.
// The first one broken is kept (with its frame); later frames are not checked.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RunInput.h"
#include "core/Math.h"

namespace eng {
class Runtime;
class Store;
class SceneObject;
}  // namespace eng

namespace autoplay {

class Invariants {
public:
    Invariants(eng::Runtime& session, eng::Store* store);
    ~Invariants();
    Invariants(const Invariants&) = delete;
    Invariants& operator=(const Invariants&) = delete;

    /// An input about to be given for the coming frame (before it is applied).
    void input(const runinput::Event& e);
    /// Checks the frame that just ran; false once an invariant is broken.
    bool afterFrame();

    bool ok() const { return broken_.empty(); }
    /// What broke, or "".
    const std::string& broken() const { return broken_; }
    /// The frame (0 = the first frame checked) in which it broke.
    long brokenFrame() const { return brokenFrame_; }
    long frames() const { return frames_; }
    /// Single checks made (each invariant that applied in a frame counts once).
    long long checks() const { return checks_; }
    /// Marks a break found outside (a goal that cannot be reached: no way out, no end).
    void fail(const std::string& what);
    /// Whether a panel or screen covers the stage now (the movement controls are not for it).
    bool covered() const;

private:
    struct Pointer {
        enum class On { Nothing, MoveStick, ViewStick, Button };
        On on = On::Nothing;
        eng::SceneObject* target = nullptr;  // the button, for On::Button
        std::string targetPath;
        eng::Vec2 down{0.0f}, at{0.0f};      // screen pixels
        float radius = 0.0f;                 // the stick's travel in screen pixels
        long pushFrames = 0;                 // frames the stick was held well off its rest
        int side = 0;                        // the view stick's side of its rest (-1, 1)
        eng::Vec3 lastAt{0.0f};
        float lastYaw = 0.0f;
        float travelled = 0.0f, turned = 0.0f;  // in this push, frame by frame
        std::uint64_t before = 0;            // the signature at the press
        std::uint64_t clears = 0;            // the world's clears() at the press
    };
    struct PendingClick {
        std::string path;
        std::uint64_t before = 0;
        long framesLeft = 0;
    };
    class ErrorSink;

    void pointerDown(Pointer& p, eng::Vec2 at);
    void pointerUp(Pointer& p, eng::Vec2 at);
    void checkNumbers();
    void checkPose();
    void checkSticks();
    void checkClicks();
    void checkKeysBehindScreens();
    void checkShownIsStored();
    void checkRecords();
    void checkWayOut();
    bool controlsFree() const;
    std::uint64_t signature() const;
    void breakWith(const std::string& what);
    void count() { ++checks_; }

    eng::Runtime& session_;
    eng::Store* store_;
    std::shared_ptr<ErrorSink> errors_;
    std::map<int, Pointer> pointers_;
    std::vector<PendingClick> clicks_;
    std::string broken_;
    long brokenFrame_ = -1;
    long frames_ = 0;
    long long checks_ = 0;
    // the drawn pose
    std::vector<eng::Vec3> standingPose_;  // her bones standing idle, the first time
    long idleFrames_ = 0;
    std::string stateBefore_;  // her controller's last state other than Idle
    long deadStateFrames_ = 0;
    // keys held behind a screen
    bool keyWatch_ = false;
    eng::Vec3 keyFrom_{0.0f};
    // records
    bool haveRecord_ = false;
    int attempts_ = 0;
    float best_ = 0.0f;
    long overlayFrames_ = 0;
    bool nameOpen_ = false;
    std::string nameShown_;  // the name field's text while its screen is open
    double overlaySince_ = 0.0;
};

/// The figure's height in its own frame: the vertical extent of the model's nodes (the drawn
/// bones), 0 when there is no posed model.
float drawnHeight();

}  // namespace autoplay
