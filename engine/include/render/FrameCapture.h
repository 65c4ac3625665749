#pragma once
// Screenshots and frame statistics, asked for without knowing whether a renderer runs.
//
// The renderer (the desktop build's) is the world's capturer: world.module<FrameCapturer>() finds
// it, and a screenshot request saves the next presented frame as PNG. Headless there is no
// capturer and a request fails with a message saying so.
#include <cstdint>
#include <string>

namespace eng {

class FrameCapturer {
public:
    virtual ~FrameCapturer() = default;
    /// Saves the next presented frame to `path` (PNG); reportResult() follows once written.
    virtual void requestScreenshot(const std::string& path) = 0;

    /// Result of the last finished screenshot: "" when it was written, else the error.
    void reportResult(const std::string& path, const std::string& error) {
        lastPath_ = path;
        lastError_ = error;
        ++finished_;
    }
    const std::string& lastPath() const { return lastPath_; }
    const std::string& lastError() const { return lastError_; }
    std::uint64_t finishedCount() const { return finished_; }

private:
    std::string lastPath_, lastError_;
    std::uint64_t finished_ = 0;
};

/// What the last presented frame cost.
struct RenderStats {
    int drawCalls = 0;      // every draw of the frame
    int guiDrawCalls = 0;   // of them: widgets and the immediate-mode GUI
    int meshesDrawn = 0;
    long trianglesDrawn = 0;  // of meshes, after the choice of coarser stand-ins
    int cameras = 0;
    /// Of them: not drawn, hidden under an opaque widget panel over the whole screen.
    int camerasCovered = 0;
    /// Meshes whose vertices alone changed and were rewritten in place, since the renderer began.
    std::uint64_t vertexRewrites = 0;
};
RenderStats& renderStats();

void registerRenderTypes();

}  // namespace eng
