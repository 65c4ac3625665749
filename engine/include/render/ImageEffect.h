#pragma once
// Image effects: a material pass over a camera's picture. Effects sit on the camera's object;
// the enabled ones run in their order on the object, each reading the picture the one before
// left (`_MainTex`, with `_MainTex_TexelSize` = 1/width, 1/height, width, height), the last
// writing to the screen. A pass also gets the camera's `uViewProj`, its eye (`uEye`) and the rays
// from the eye to the far plane's corners (`uFrustumCorners`, columns lower left, lower right,
// upper right, upper left) for effects that march rays through the scene. A camera with effects draws into an off-screen target first.
//
//   Camera   { ... }
//   ImageEffect { shader: "shaders/effect_tint.glsl" }   // then any number more
//
// The pass is a triangle over the whole picture: the shader's vertex stage gets no attributes and
// makes the corners from gl_VertexID (see assets/shaders/effect_tint.glsl); `vUv` runs 0..1.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "render/Material.h"

namespace eng {

class ImageEffect : public Component {
public:
    /// Set from a scene file: the pass's shader.
    std::string shader;

    void onCreate() override;
    /// The pass's material (made from `shader` on creation); set properties on it from code.
    const MaterialPtr& material() const { return material_; }
    void setMaterial(MaterialPtr m) { material_ = std::move(m); }

    static void bind(ClassBuilder<ImageEffect>& c);

private:
    MaterialPtr material_;
};

}  // namespace eng
