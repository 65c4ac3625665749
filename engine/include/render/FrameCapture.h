#pragma once
// Screenshots and frame statistics, asked for without knowing whether a renderer runs.
//
// A renderer (the desktop build's) installs itself as the capturer; a screenshot request then
// saves the next presented frame as PNG. Headless there is no capturer and a request fails with
// a message saying so.
#include <cstdint>
#include <string>

namespace eng {

class FrameCapturer {
public:
    virtual ~FrameCapturer() = default;
    /// Saves the next presented frame to `path` (PNG). The result reaches `onDone` once written.
    virtual void requestScreenshot(const std::string& path) = 0;
};

namespace capture {
void install(FrameCapturer* capturer);
void uninstall(FrameCapturer* capturer);
FrameCapturer* current();
/// Result of the last finished screenshot: "" when it was written, else the error.
void reportResult(const std::string& path, const std::string& error);
const std::string& lastPath();
const std::string& lastError();
std::uint64_t finishedCount();
}  // namespace capture

/// What the last presented frame cost.
struct RenderStats {
    int drawCalls = 0;      // every draw of the frame
    int guiDrawCalls = 0;   // of them: widgets and the immediate-mode GUI
    int meshesDrawn = 0;
    long trianglesDrawn = 0;  // of meshes, after the choice of coarser stand-ins
    int cameras = 0;
    /// Meshes whose vertices alone changed and were rewritten in place, since the renderer began.
    std::uint64_t vertexRewrites = 0;
};
RenderStats& renderStats();

void registerRenderTypes();

}  // namespace eng
