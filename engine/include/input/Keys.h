#pragma once
// Keyboard state: which keys are held. Fed by the window's key events and by the scripting
// console (`key down`, `key up`, `key tap`); read by game code each step or frame.
//
//   if (eng::keys::isHeld(eng::Key::W)) ...
//
// Keys are named by a letter, a digit or a word ("space", "escape", "f12"); names are not
// case-sensitive. The state is one table for the whole program (one keyboard).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

enum class Key : std::uint16_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Escape, Enter, Tab, Backspace, Left, Right, Up, Down, Shift, Control, Alt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

namespace keys {
void press(Key key);
/// Releases the key; one pressed since the last frame began (a tap quicker than a frame) is
/// released only when the next frame ends, so that frame still sees it held.
void release(Key key);
bool isHeld(Key key);
/// Whether the key was pressed (or tapped) since the frame before this one began: true for the
/// one frame that follows each press, however short, and also for two taps on frames in a row,
/// which a held key read against the frame before would take for one.
bool wentDown(Key key);
/// Holds the key for the next whole frame (or the current one when a frame is running), then
/// releases it at that frame's end.
void tap(Key key);
/// Releases every key (focus lost, a new script run).
void releaseAll();

/// The key a name stands for ("w", "W", "space", "f12"), or nothing.
std::optional<Key> fromName(std::string_view name);
/// The key's canonical name ("w", "space", "f12").
std::string name(Key key);

/// What is asked of a key, for whoever watches the input (a recorder of the run).
enum class KeyChange { Down, Up, Tap };
/// Called with every press, release and tap asked for, before it takes effect; empty: none.
void setObserver(std::function<void(Key key, KeyChange change)> observer);

/// Called by the loop's input module: at the start and the end of each frame (taps end there).
void beginFrame();
void endFrame();
}  // namespace keys

}  // namespace eng
