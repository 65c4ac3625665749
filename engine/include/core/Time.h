#pragma once
// Engine time. The loop owns the values; everything else reads them through these functions.
//
// Inside a fixed step, delta() reads the step length, so code written for "one frame" reads the
// right duration in both places.
#include <cstdint>

#include "core/Settings.h"

namespace eng {

struct TimeState {
    float delta = 0.0f;             // scaled duration of the current frame, or the step inside a step
    float unscaledDelta = 0.0f;     // duration of the current frame before scaling
    float fixedDelta = tunable::kFixedStep;  // length of one fixed step
    float scale = 1.0f;             // time scale applied to frame durations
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
inline double now() { return timeState().time; }
inline double realTime() { return timeState().realTime; }
inline std::int64_t frameCount() { return timeState().frameCount; }
inline int targetFrameRate() { return timeState().targetFrameRate; }
inline void setTargetFrameRate(int fps) { timeState().targetFrameRate = fps; }
}  // namespace time

}  // namespace eng
