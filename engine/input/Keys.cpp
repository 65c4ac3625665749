/*
 * Keeps one process-wide set of flags per key, which press, release and tap write between frames
 * and beginFrame and endFrame turn into what a frame sees. A press is reported by wentDown for a
 * single frame, and a tap stays held until the end of the next frame to begin. So beginFrame has
 * to run before the frame's readers and endFrame after them. Names and keys are converted by
 * position in the enum, which ties this code to the order of Key.
 */
#include "input/Keys.h"

#include <array>
#include <cctype>

namespace eng::keys {

namespace {
constexpr size_t kCount = static_cast<size_t>(Key::Count);

struct State {
    std::array<bool, kCount> held{};
    std::array<bool, kCount> tapQueued{};   // tapped since the last frame began
    std::array<bool, kCount> tapRunning{};  // tapped, released when this frame ends
    std::array<bool, kCount> unseen{};      // pressed since the last frame began
    std::array<bool, kCount> wentDown{};    // pressed before this frame began, after the last one did
};
State& state() {
    static State s;
    return s;
}
size_t at(Key k) { return static_cast<size_t>(k); }
std::function<void(Key, KeyChange)>& observer() {
    static std::function<void(Key, KeyChange)> o;
    return o;
}
// Runs before the flags change, so an observer that asks isHeld still gets the old answer.
void tell(Key key, KeyChange change) {
    if (observer()) observer()(key, change);
}

// In the order of the enum from Key::Space to Key::Alt: fromName and name both index it by offset.
const char* const kWords[] = {"space", "escape", "enter", "tab", "backspace", "left", "right", "up", "down",
                              "shift", "control", "alt"};
}  // namespace

void setObserver(std::function<void(Key, KeyChange)> o) { observer() = std::move(o); }

void press(Key key) {
    if (key >= Key::Count) return;
    tell(key, KeyChange::Down);
    State& s = state();
    s.held[at(key)] = true;
    s.unseen[at(key)] = true;
    s.tapQueued[at(key)] = s.tapRunning[at(key)] = false;  // held down: no longer a tap that ends
}
void release(Key key) {
    if (key >= Key::Count) return;
    tell(key, KeyChange::Up);
    State& s = state();
    if (s.unseen[at(key)]) {
        // Pressed and released before any frame saw it (a tap quicker than a frame): it still
        // counts as a press, held for the next whole frame as a tap is.
        s.tapQueued[at(key)] = true;
        return;
    }
    s.held[at(key)] = false;
    s.tapQueued[at(key)] = s.tapRunning[at(key)] = false;
}
bool isHeld(Key key) { return key < Key::Count && state().held[at(key)]; }

void tap(Key key) {
    if (key >= Key::Count) return;
    tell(key, KeyChange::Tap);
    state().held[at(key)] = true;
    // Only beginFrame turns this into a running tap, so a tap made in mid-frame survives that
    // frame's endFrame.
    state().tapQueued[at(key)] = true;
    state().unseen[at(key)] = true;
}

bool wentDown(Key key) { return key < Key::Count && state().wentDown[at(key)]; }

void releaseAll() { state() = State{}; }

void beginFrame() {
    State& s = state();
    for (size_t i = 0; i < kCount; ++i) {
        if (s.tapQueued[i]) s.tapRunning[i] = true;
        s.tapQueued[i] = false;
        // Copied, then cleared: one press shows in one frame, and a press made later waits for the
        // next beginFrame.
        s.wentDown[i] = s.unseen[i];
        s.unseen[i] = false;
    }
}

void endFrame() {
    State& s = state();
    for (size_t i = 0; i < kCount; ++i)
        if (s.tapRunning[i]) {
            s.tapRunning[i] = false;
            s.held[i] = false;
        }
}

std::optional<Key> fromName(std::string_view n) {
    std::string lower;
    for (char c : n) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() == 1) {
        char c = lower[0];
        if (c >= 'a' && c <= 'z') return static_cast<Key>(c - 'a');
        if (c >= '0' && c <= '9') return static_cast<Key>(at(Key::Num0) + static_cast<size_t>(c - '0'));
        if (c == ' ') return Key::Space;
    }
    for (size_t i = 0; i < std::size(kWords); ++i)
        if (lower == kWords[i]) return static_cast<Key>(at(Key::Space) + i);
    if (lower == "esc") return Key::Escape;
    if (lower == "return") return Key::Enter;
    if (lower == "ctrl") return Key::Control;
    // "f12" gives 12 and so F1 + 11; "f0" and "f13" name no key, and a lone "f" was taken as the
    // letter above.
    if (lower.size() >= 2 && lower[0] == 'f') {
        int num = 0;
        for (size_t i = 1; i < lower.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return std::nullopt;
            num = num * 10 + (lower[i] - '0');
        }
        if (num >= 1 && num <= 12) return static_cast<Key>(at(Key::F1) + static_cast<size_t>(num - 1));
    }
    return std::nullopt;
}

std::string name(Key key) {
    const size_t i = at(key);
    // The tests climb the enum, each relying on the ones before it having failed.
    if (key <= Key::Z) return std::string(1, static_cast<char>('a' + i));
    if (key <= Key::Num9) return std::string(1, static_cast<char>('0' + (i - at(Key::Num0))));
    if (key <= Key::Alt) return kWords[i - at(Key::Space)];
    if (key <= Key::F12) return "f" + std::to_string(i - at(Key::F1) + 1);
    return "unknown";
}

}  // namespace eng::keys
