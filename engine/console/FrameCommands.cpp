// Commands that run frames: frames, seconds, until; and dt, which sets their length. (`scene`, which
// runs frames until a scene is loaded, is the scene manager's: scene/SceneConsole.cpp.)
#include "CoreCommands.h"
#include "Evaluator.h"
#include "Expectation.h"
#include "core/Time.h"

namespace eng::console {

namespace {

constexpr std::int64_t kDefaultUntilFrames = 600;
// `seconds` gives up when this many frames in a row pass no scaled time (a time scale of 0).
constexpr int kMaxStillFrames = 600;

void frames(Console& c, CommandArgs& args) {
    const std::int64_t n = args.integer("a number of frames");
    if (n < 0) throw ScriptError("frames needs a number of at least 0; found " + std::to_string(n));
    c.runFrames(n);
}

void seconds(Console& c, CommandArgs& args) {
    const double s = args.number("a number of seconds");
    if (!(s >= 0)) throw ScriptError("seconds needs a number of at least 0; found " + describe(Value(s)));
    // A microsecond of slack: sixty frames of 1/60 s make a second even when the float sum
    // falls a hair short.
    double elapsed = 0;
    int still = 0;
    while (elapsed + 1e-6 < s) {
        c.runFrames(1);
        const double d = timeState().delta;
        elapsed += d;
        if (d > 0) {
            still = 0;
        } else if (++still >= kMaxStillFrames) {
            throw ScriptError("expected " + describe(Value(s)) + " seconds of scaled time to pass; found " +
                              describe(Value(elapsed)) + " after " + std::to_string(kMaxStillFrames) +
                              " frames without any (time scale " + describe(Value(timeState().scale)) + ")");
        }
    }
}

void until(Console& c, CommandArgs& args) {
    Expectation e = readExpectation(args);
    std::int64_t max = kDefaultUntilFrames;
    if (args.accept("max")) {
        max = args.integer("a number of frames after \"max\"");
        if (max < 0) throw ScriptError("until needs a max of at least 0 frames; found " + std::to_string(max));
    }
    args.end();
    for (std::int64_t ran = 0;; ++ran) {
        std::string found;
        try {
            const Verdict v = check(c, e);
            if (v.holds) return;
            found = v.found;
        } catch (const Nowhere& n) {
            found = n.what();
        }
        if (ran >= max)
            throw ScriptError("expected " + e.text() + " in at most " + std::to_string(max) + " frames; found " + found);
        c.runFrames(1);
    }
}

void dt(Console& c, CommandArgs& args) {
    const double s = args.number("a frame length in seconds");
    // As --fixed-dt: a longer frame, or one beyond the float range (1e300 reads as infinity),
    // would turn every clock to infinity or nan.
    if (!(s > 0 && s <= 1))
        throw ScriptError("dt needs a frame length above 0 and at most 1 second; found " + describe(Value(s)));
    c.setFrameTime(static_cast<float>(s));
}

}  // namespace

void addFrameCommands(Console& console) {
    console.addCommand("frames", frames);
    console.addCommand("seconds", seconds);
    console.addCommand("until", until);
    console.addCommand("dt", dt);
}

}  // namespace eng::console
