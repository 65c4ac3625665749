#pragma once
// The automatic player: plays whole runs the way a person does, only through a person's input
// (drags on the two joysticks, clicks on buttons and panels, keys, typed text), following goals
// with seeded randomness, and checks the invariants (Invariants.h) after every frame.
//
//   hehua --autoplay 7 3                      three runs with seed 7, headless
//   hehua --autoplay 7 3 --size 1280x720      the same in the window, to watch
//   hehua --replay autoplay-7.input --check   a broken run played again, checked again
//
// A run: the main menu (language, name, about, keys held behind it, in a seeded order), a stage
// chosen in the stage select, the corridor walked with both sticks through its hazards (jumps,
// defence, the bag and its items, the quick slots, a pause with its settings), the arena and the
// boss fought while dodging, a death on purpose and a revival (in place or at the start), the
// victory and the results, then the next run (from the results, or back through the menu).
// Every goal has a budget in game seconds: one not reached in it breaks "no screen without a way
// out" or "no run that cannot end".
//
// Each run prints a line: the goals reached, the frames and the invariants checked. A broken
// invariant stops the play with the seed, the run, the frame and the recording that replays it.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RunInput.h"

namespace eng {
class Runtime;
class Store;
}  // namespace eng

namespace autoplay {

class Invariants;
class Goals;

struct Options {
    std::uint32_t seed = 1;
    long runs = 1;
    /// Game seconds a run may last before it counts as one that cannot end.
    double runSeconds = 900.0;
    /// In the window: a picture of each screen met (the 20th frame on it) goes into this folder.
    std::string shots;
};

/// One autoplay session over its runs: the input of each frame, the checks after it.
class Session {
public:
    Session(eng::Runtime& session, eng::Store* store, const Options& options, runinput::Recorder* recorder);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Gives the next frame's input; false when the play is over (all runs, or a break).
    bool beforeFrame();
    /// Checks the frame that just ran (`seconds` long) and records it.
    void afterFrame(float seconds);

    bool broken() const;
    /// Prints the end: the totals, or the break with its seed, run and frame. 0 or 1.
    int finish(const std::string& recording);

private:
    eng::Runtime& session_;
    Options options_;
    runinput::Recorder* recorder_;
    std::unique_ptr<Invariants> check_;
    std::unique_ptr<Goals> player_;
};

/// `--replay FILE --check`: plays a recording back with the invariants checked after each frame;
/// the exit code (1 when one broke).
int replayChecked(eng::Runtime& session, eng::Store* store, const runinput::Tape& tape);

}  // namespace autoplay
