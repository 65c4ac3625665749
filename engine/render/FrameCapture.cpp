#include "render/FrameCapture.h"
#include "render/SkinnedMesh.h"

#include "core/Bind.h"
#include "render/Camera.h"
#include "render/ImageEffect.h"
#include "render/MeshRenderer.h"

namespace eng {
namespace capture {
namespace {
struct State {
    FrameCapturer* capturer = nullptr;
    std::string path, error;
    std::uint64_t finished = 0;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void install(FrameCapturer* c) { state().capturer = c; }
void uninstall(FrameCapturer* c) {
    if (state().capturer == c) state().capturer = nullptr;
}
FrameCapturer* current() { return state().capturer; }
void reportResult(const std::string& path, const std::string& error) {
    state().path = path;
    state().error = error;
    ++state().finished;
}
const std::string& lastPath() { return state().path; }
const std::string& lastError() { return state().error; }
std::uint64_t finishedCount() { return state().finished; }
}  // namespace capture

RenderStats& renderStats() {
    static RenderStats s;
    return s;
}

void registerRenderTypes() {
    registerComponent<Camera>("Camera");
    registerComponent<Light>("Light");
    registerComponent<MeshHolder>("MeshHolder");
    registerComponent<MeshRenderer>("MeshRenderer");
    registerComponent<SpriteRenderer>("SpriteRenderer");
    registerComponent<SkinnedMesh>("SkinnedMesh");
    registerComponent<ImageEffect>("ImageEffect");
}

}  // namespace eng
