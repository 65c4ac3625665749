#pragma once
// The scene draw: one camera view of the render list carried out (the clear, the opaque batches,
// the skinned batches before the backgrounds, then the blended items) in the scene's light and
// with the sun's shadow map (ShadowPass), and the frame's bone palette uploaded as a float
// texture. Private to render/gl.
#include <span>

#include "ShadowPass.h"
#include "Storages.h"
#include "render/RenderList.h"

namespace eng {

class SceneDraw {
public:
    /// `lit` stands in for the skinned variant of a shader that has none; `unlit` draws the
    /// blended items.
    SceneDraw(GlStorages& gl, ShadowPass& shadows, ShaderPtr lit, ShaderPtr unlit);
    ~SceneDraw();
    SceneDraw(const SceneDraw&) = delete;
    SceneDraw& operator=(const SceneDraw&) = delete;

    /// The list's bone palette into the bone texture: three texels a matrix (the first three rows
    /// of an affine matrix), 1024 texels a row (a matrix may run on into the next row).
    void uploadBones(const RenderList& list);
    GLuint boneTexture() const { return boneTexture_; }
    /// The view into the framebuffer bound, `width` x `height`, in the list's light and shadow.
    void draw(const CameraView& view, const RenderList& list, int width, int height);

private:
    /// One loop for both kinds of runs: `skinned` picks the skinned variant and the bone palette,
    /// else the plain (or untextured) program, instanced when it takes `aModel`.
    void drawRuns(const CameraView& view, const RenderList& list, const std::vector<DrawItem>& items,
                  std::span<const DrawBatch> runs, bool skinned);
    void drawBlended(const CameraView& view);
    /// The light's, the sky's, the fog's and the shadow's uniforms of a program just put in use.
    void setLight(Program& p, const CameraView& view, const RenderList& list);

    GlStorages& gl_;
    ShadowPass& shadows_;
    ShaderPtr lit_, unlit_;
    MeshPtr quad_;
    GLuint boneTexture_ = 0;
    int boneRows_ = 0;  // rows the bone texture has room for
    std::vector<float> boneTexels_;
    std::vector<float> boneBases_;  // each skinned draw's first bone, one float an instance
};

}  // namespace eng
