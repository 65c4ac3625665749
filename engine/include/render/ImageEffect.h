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
// Passes also read the scene's depth (`_CameraDepthTexture`, window depth 0..1, 1 where nothing
// was drawn). The pass is a triangle over the whole picture: the shader's vertex stage gets no attributes and
// makes the corners from gl_VertexID (see assets/shaders/effect_tint.glsl); `vUv` runs 0..1.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "render/Material.h"

namespace eng {

class Camera;

/// A rectangle of the screen in pixels, from its lower left corner; a negative width: the whole
/// screen.
struct PixelRect {
    int x = 0, y = 0, width = -1, height = -1;
};

class ImageEffect : public Component {
public:
    /// Set from a scene file: the pass's shader.
    std::string shader;

    void onCreate() override;
    /// The pass's material (made from `shader` on creation); set properties on it from code.
    const MaterialPtr& material() const { return material_; }
    void setMaterial(MaterialPtr m) { material_ = std::move(m); }
    /// Called once a frame for each enabled effect while the render list is made (after every
    /// after-frame hook, before the camera draws): the place to put values that follow the
    /// camera's final pose on the material. `width` x `height` is the screen.
    virtual void prepare(const Camera& /*camera*/, int /*width*/, int /*height*/) {}
    /// A pass drawn first into a picture 1/`divisor` of the screen's size (at least 1x1), with
    /// the same inputs as the effect's own pass, which then reads its result as `_LowResTex`
    /// (filtered linearly): for costly effects whose result is smooth (clouds, haze). Null: none.
    void setLowResPass(MaterialPtr material, int divisor) {
        lowRes_ = std::move(material);
        lowResDivisor_ = divisor < 1 ? 1 : divisor;
    }
    const MaterialPtr& lowResMaterial() const { return lowRes_; }
    int lowResDivisor() const { return lowResDivisor_; }
    /// An overlay pass keeps the picture and lays its result over it, premultiplied (picture
    /// times the result's alpha plus its colour), inside `region()` only: for effects that
    /// change a part of the picture (clouds in the sky), the rest of it then costs no shading.
    /// Such a pass does not read `_MainTex`; its small picture is (0, 0, 0, 1), nothing laid
    /// over, outside the region.
    void setOverlay(bool on) { overlay_ = on; }
    bool overlay() const { return overlay_; }
    /// Where an overlay pass draws, set in prepare() (the whole screen unless set); an empty
    /// rectangle: nothing is laid over this frame.
    void setRegion(PixelRect r) { region_ = r; }
    const PixelRect& region() const { return region_; }
    /// For an overlay pass whose result lies only between two world heights (a layer of
    /// cloud): when the eye and all the camera draws are on one side of the band, nothing drawn
    /// can be behind what the pass adds, and the renderer lays the pass over the screen's empty
    /// sky (depth 1) instead of over an off-screen copy. The camera then draws straight to the
    /// screen, the small picture is drawn before the scene, and both passes read
    /// `_CameraDepthTexture` as 1 everywhere. bottom > top: no band (the default).
    void setHeightBand(float bottom, float top) {
        bandBottom_ = bottom;
        bandTop_ = top;
    }
    bool hasHeightBand() const { return bandBottom_ <= bandTop_; }
    float bandBottom() const { return bandBottom_; }
    float bandTop() const { return bandTop_; }

    static void bind(ClassBuilder<ImageEffect>& c);

private:
    MaterialPtr material_;
    MaterialPtr lowRes_;
    int lowResDivisor_ = 1;
    bool overlay_ = false;
    PixelRect region_;
    float bandBottom_ = 1.0f, bandTop_ = 0.0f;
};

}  // namespace eng
