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
// was drawn). The pass is a triangle over the whole picture; an effect's shader is its fragment stage
// after the shared preamble (render/Shader.h, assets/shaders/effect_tint.glsl); `vUv` runs 0..1.
// The material's values may be set from the file too, each a number or up to four:
//
//   ImageEffect { shader: "shaders/effect_tint.glsl",
//                 values: [{name: "_Color", value: [1, 0.5, 0.5, 1]}, {name: "_Invert", value: [0]}] }
//
// What an effect declares, and nothing more: its stage (a pass over the picture, or an overlay laid
// over it inside a region, maybe only over the empty sky of a height band), the pictures of its
// own it draws first (a small pass, or the several passes of a bloom) and what each reads. The
// render list turns the camera's chain into a pass plan (render/PassPlan.h) and the backend runs
// that plan, so a new effect adds a component and its shaders and touches no GL code:
//
//   class Haze : public ImageEffect {            // one small picture, then its own pass
//       void onCreate() override {
//           ImageEffect::onCreate();
//           addPicture(haze, "_HazeTex", 4);     // drawn at a quarter of the screen each way
//       }
//   };
#include <string>
#include <vector>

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

/// A picture an effect draws before its own pass, 1/`divisor` of the screen each way (at least
/// 1x1) and read filtered. It reads what the effect's pass reads (`_MainTex`, the picture so far,
/// and `_CameraDepthTexture`) and the effect's pictures before it; the pictures after it and the
/// effect's own pass read it as `name` (with `name_TexelSize`, 1/width, 1/height, width, height).
struct EffectPicture {
    MaterialPtr material;
    std::string name;
    int divisor = 1;
};

/// A value of an effect's material set from a scene file: one number sets a float, two to four
/// a vector (the rest 0).
struct EffectValue {
    std::string name;
    std::vector<float> value;
    static void bind(ClassBuilder<EffectValue>& c);
};

/// Where an effect's own pass goes: over the whole picture, writing the next one (`Replace`), or
/// laid over it inside its region (`Overlay`, see setOverlay).
enum class EffectStage { Replace, Overlay };

class ImageEffect : public Component {
public:
    /// Set from a scene file: the pass's shader.
    std::string shader;
    /// Set from a scene file: values put on the pass's material when it is made.
    std::vector<EffectValue> values;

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
    /// The same as addPicture(material, "_LowResTex", divisor), kept first among the pictures.
    void setLowResPass(MaterialPtr material, int divisor) {
        lowRes_ = std::move(material);
        lowResDivisor_ = divisor < 1 ? 1 : divisor;
    }
    const MaterialPtr& lowResMaterial() const { return lowRes_; }
    int lowResDivisor() const { return lowResDivisor_; }
    /// Adds a picture of the effect's own (see EffectPicture), drawn after those added before it.
    void addPicture(MaterialPtr material, std::string name, int divisor) {
        pictures_.push_back({std::move(material), std::move(name), divisor < 1 ? 1 : divisor});
    }
    const std::vector<EffectPicture>& pictures() const { return pictures_; }
    EffectStage stage() const { return overlay_ ? EffectStage::Overlay : EffectStage::Replace; }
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
    std::vector<EffectPicture> pictures_;
    bool overlay_ = false;
    PixelRect region_;
    float bandBottom_ = 1.0f, bandTop_ = 0.0f;
};

}  // namespace eng
