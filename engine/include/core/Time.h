#pragma once
// Engine time. The loop owns the values; everything else reads them through these functions.
//
// Inside a fixed step, delta() reads the step length, so code written for "one frame" reads the
// right duration in both places.
//
// Two things slow the game's time, each on its own:
//   * `scale`, the time scale: 0 while the game stands still (the pause, a full-screen
//     advertisement), which save and give back the value they found;
//   * the pace holds (holdPace): the game's own short slowing, a hit's pause or a slow-motion
//     beat, each for some real seconds. The slowest hold that still runs sets the pace; a hold
//     counts down in frame time only while the scale is above 0, so a pause does not use it up.
//   A frame's delta is its length x scale x pace; holds never touch `scale`, so whoever saved it
//   gives back the right value.
//
//   time::holdPace(0.0f, 0.08f);   // a hit's pause: the next 0.08 s stand still
//   time::holdPace(0.25f, 1.2f);   // a slow beat: 1.2 s at a quarter speed (after the pause)
#include <cstdint>
#include <vector>

#include "core/Settings.h"

namespace eng {

/// One slowing of the game's time: `pace` (0..1) for `seconds` more of frame time.
struct PaceHold {
    float pace = 1.0f;
    float seconds = 0.0f;
};

struct TimeState {
    float delta = 0.0f;             // scaled duration of the current frame, or the step inside a step
    float unscaledDelta = 0.0f;     // duration of the current frame before scaling
    float fixedDelta = tunable::kFixedStep;  // length of one fixed step
    float scale = 1.0f;             // time scale applied to frame durations
    float pace = 1.0f;              // the slowest running hold's pace this frame (1: none holds)
    std::vector<PaceHold> holds;    // the running pace holds
    double time = 0.0;              // scaled time since start (at the beginning of this frame)
    double fixedTime = 0.0;         // scaled time of the current fixed step
    double realTime = 0.0;          // real (wall) seconds since start
    std::int64_t frameCount = 0;    // frames completed before this one
    int targetFrameRate = -1;       // frames per second the window loop aims at; -1 = as fast as vsync allows
    bool inFixedStep = false;
    int maxStepsPerFrame = tunable::kMaxStepsPerFrame;  // a long frame runs at most this many fixed steps
};

/// The engine's time values (read and written by the loop; read by everything else).
TimeState& timeState();

namespace time {
inline float delta() { return timeState().delta; }
inline float unscaledDelta() { return timeState().unscaledDelta; }
inline float fixedDelta() { return timeState().fixedDelta; }
inline float scale() { return timeState().scale; }
/// The pace of this frame (1 when nothing holds it back).
inline float pace() { return timeState().pace; }
/// Runs the game's time at `pace` (clamped to 0..1) for the next `seconds` of frame time, from
/// the next frame on, beside any other hold (the slowest one running sets the pace).
void holdPace(float pace, float seconds);
/// Ends every hold (a runtime's teardown: the next game starts at full pace).
void clearPaceHolds();
inline double now() { return timeState().time; }
inline double realTime() { return timeState().realTime; }
inline std::int64_t frameCount() { return timeState().frameCount; }
inline int targetFrameRate() { return timeState().targetFrameRate; }
inline void setTargetFrameRate(int fps) { timeState().targetFrameRate = fps; }
}  // namespace time

}  // namespace eng
