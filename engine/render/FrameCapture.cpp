/*
 * Keeps one set of render counters for the whole process and registers the render components, with
 * the record one of them uses, under fixed string names.
 */
#include "render/FrameCapture.h"
#include "render/SkinnedMesh.h"

#include "core/Bind.h"
#include "render/Bloom.h"
#include "render/Camera.h"
#include "render/ImageEffect.h"
#include "render/MeshRenderer.h"

namespace eng {
RenderStats& renderStats() {
    // Built on the first call; callers all get a reference to this same object.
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
    registerRecord<EffectValue>("EffectValue");
    registerComponent<ImageEffect>("ImageEffect");
    registerComponent<Bloom, ImageEffect>("Bloom");
}

}  // namespace eng
