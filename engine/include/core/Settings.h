#pragma once
// The engine's tunables in one place: what the loop, the screen and the widget toolkit start
// from. Each is a starting value; where a run may change one (the time state's step length, the
// screen size), the place that holds it is named beside it.
namespace eng::tunable {

/// Length of one fixed step in seconds (the start of TimeState::fixedDelta).
inline constexpr float kFixedStep = 0.02f;
/// A long frame runs at most this many fixed steps (the start of TimeState::maxStepsPerFrame).
inline constexpr int kMaxStepsPerFrame = 8;
/// The reference picture in pixels: canvases lay out at this size, headless the screen stays at
/// it and the window opens at it. The screen size itself is held once, by the screen module
/// (screen::pixels(); the toolkit's eng::screenSize() reads it).
inline constexpr int kReferenceWidth = 1280;
inline constexpr int kReferenceHeight = 720;
/// The frame time of headless and scripted runs unless told otherwise.
inline constexpr float kFrameTime = 1.0f / 60.0f;
/// The windowed loop passes on at most this frame time, so a stall does not turn into a burst
/// of fixed steps.
inline constexpr float kMaxFrameTime = 0.1f;

}  // namespace eng::tunable
