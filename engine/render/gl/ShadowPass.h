#pragma once
// The shadow pass: the render list's shadow view (render/RenderList.h, ShadowView) drawn depth
// only into the sun's shadow map before the cameras, every caster with one program whatever its
// material (shaders/shadow.glsl, plain and skinned). The lit shaders read the map as a
// comparing sampler (shaders/parts/lighting.glsl). Private to render/gl.
//
//   shadows.draw(list.shadow, boneTexture);   // after the bones are uploaded
//   ... the cameras bind shadows.texture() ...
#include "Storages.h"
#include "render/RenderList.h"

namespace eng {

class ShadowPass {
public:
    explicit ShadowPass(GlStorages& gl);
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    /// Draws the casters into the map (nothing when the view is off). `bones` is the frame's
    /// bone palette texture, for skinned casters.
    void draw(const ShadowView& view, GLuint bones);
    /// The map, a depth texture read with comparison: always one to bind (1 x 1 until a view
    /// draws), so a lit shader's sampler is never left without a texture of its kind.
    GLuint texture();

private:
    void ensure(int size);

    GlStorages& gl_;
    ShaderPtr shader_;
    GLuint fbo_ = 0, depth_ = 0;
    int size_ = 0;
    bool failed_ = false;  // the driver refused the map (reported once): no shadows
    std::vector<float> boneBases_;
};

}  // namespace eng
