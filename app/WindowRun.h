#pragma once
// The desktop game's loop: a window, the renderer, real frame times and the target frame rate.
#include <functional>
#include <memory>
#include <string>

#include "core/Log.h"
#include "core/Settings.h"

namespace eng {
class Runtime;
}

struct WindowRunOptions {
    bool gles = false;
    bool fullscreen = false;
    bool hidden = false;
    int width = eng::tunable::kReferenceWidth;
    int height = eng::tunable::kReferenceHeight;
    std::string font;
    std::string script;     // run this console script in the window instead of playing
    long frames = -1;       // quit after this many frames (-1: when the window closes)
    bool markFirstFrame = false;  // print a line on the output once the first frame is presented
    float scriptFrameTime = eng::tunable::kFrameTime;
    std::function<bool()> beforeFrame;              // before each played frame; false ends the play
    std::function<void(float seconds)> afterFrame;  // after each played frame (the recorder)
};

/// Opens the window and plays until it closes. Returns false with `error` set when no window
/// could be opened (no display): the caller then runs headless. `code` is the exit code.
bool runWindowed(eng::Runtime& session, const WindowRunOptions& options, std::shared_ptr<eng::CaptureSink> capture,
                 int& code, std::string& error);
