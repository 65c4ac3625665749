/*
 * Registers a console command that requests a capture, runs one frame itself so the result is
 * known before it returns, and turns each failure into a script error.
 */
#include "render/RenderCommands.h"

#include "console/Console.h"
#include "core/World.h"
#include "render/FrameCapture.h"

namespace eng {

void installRenderConsole(Console& console) {
    // screenshot FILE: saves the next presented frame as PNG (the command runs that frame).
    console.addCommand("screenshot", [](Console& c, CommandArgs& args) {
        const std::string path = args.string("a file name");
        args.end();
        FrameCapturer* capturer = c.world().module<FrameCapturer>();
        if (!capturer) throw ScriptError("screenshot \"" + path + "\": this run has no window (headless), so nothing is drawn");
        // Taken before the frame runs: a count still equal afterwards, say 3 and 3, means no
        // capture finished.
        const std::uint64_t before = capturer->finishedCount();
        capturer->requestScreenshot(path);
        c.runFrames(1);
        if (capturer->finishedCount() == before) throw ScriptError("screenshot \"" + path + "\": no frame was presented");
        // Checked only once the count has moved, so the error text belongs to a finished capture.
        if (!capturer->lastError().empty()) throw ScriptError(capturer->lastError());
    });
}

}  // namespace eng
