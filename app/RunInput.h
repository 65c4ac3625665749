#pragma once
// Runs whose input is not a person's, and the record of a run's input.
//
//   hehua --soak 20000 --seed 7 --record soak.input   random input, recorded frame by frame
//   hehua --replay soak.input                         the same frames again, headless
//
// The soak presses and releases the movement keys, drags on the widgets under the pointer (the
// joysticks, the buttons) with one or two fingers, and changes scenes now and then, all drawn
// from one seeded random source; at the end it reports the resident memory after a warm-up,
// at the end, and at its peak, and the heap in use after the warm-up and at the end. The recording (docs/input-recording.md) holds the seed, the first
// scene, the screen size, and for each frame the key and pointer input and scene changes it
// got, then its length; a replay feeds them back at the same frames, so a run that starts from
// the same store ends in the same state.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/World.h"
#include "input/Keys.h"

namespace eng {
class Runtime;
}

namespace runinput {

/// One input of a frame, given before the frame runs.
struct Event {
    enum class Kind { KeyDown, KeyUp, KeyTap, PointerDown, PointerMove, PointerUp, Load, TextType, TextErase, TextEnd };
    Kind kind = Kind::KeyDown;
    eng::Key key = eng::Key::W;
    int pointer = 0;
    float x = 0, y = 0;  // screen pixels
    std::string scene;   // Load: a background load of this scene; TextType: the text typed (UTF-8)
};

struct Frame {
    std::vector<Event> events;
    float seconds = 0;
};

struct Tape {
    std::uint32_t seed = 1;
    std::string scene;
    int width = 1280, height = 720;
    std::vector<Frame> frames;
    bool whole = false;  // ends with its end line (a cut-short run's does not)
};

/// Reads a recording; false with `error` naming the file and line.
bool readTape(const std::string& path, Tape& tape, std::string& error);

/// Applies one event to the running game (keys, the widget toolkit's pointer, the scene manager).
void apply(eng::Runtime& session, const Event& e);

/// Writes what a run's input does, frame by frame, as it happens: key changes as they are asked
/// for, pointer input as the widget toolkit handles it, scene changes the runner makes. Each
/// frame's line is written and flushed after the frame, so a run that dies leaves its input up
/// to its last whole frame.
class Recorder {
public:
    Recorder(eng::Runtime& session, const std::string& path, const Tape& header, std::string& error);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    bool ok() const { return file_ != nullptr; }
    /// A scene change the runner is about to ask for (before the frame it belongs to).
    void load(const std::string& scene);
    /// An input no observer sees (typed text), given for the frame about to run.
    void input(const Event& e);
    /// The frame that just ran lasted `seconds`.
    void frame(float seconds);

private:
    void write(const Event& e);
    eng::Runtime& session_;
    std::FILE* file_ = nullptr;
    std::vector<Event> pending_;  // for the frame about to run (or running)
    std::vector<Event> next_;     // taps asked for inside a frame take effect in the next one
    long frames_ = 0;
};

/// Runs `frames` frames of random input drawn from `seed`; prints the memory report and returns
/// the exit code.
int soak(eng::Runtime& session, long frames, float frameTime, std::uint32_t seed, Recorder* recorder);

/// Plays a recording back; returns the exit code.
int replay(eng::Runtime& session, const Tape& tape);

/// The end state a soak or replay prints: scene, frame, the player's position and health, and
/// the saved game state. Two runs that end alike print the same lines.
void printEndState(eng::Runtime& session);

}  // namespace runinput
