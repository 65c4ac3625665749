/*
 * Sets up a bloom image effect: a bright pass and a blur pass are drawn into smaller pictures,
 * registered in that order, beside the effect's own material. onCreate() builds all three
 * materials or leaves the effect without one, and prepare() hands the current settings to the
 * shaders.
 */
#include "render/Bloom.h"

#include <algorithm>

#include "core/Log.h"
#include "core/SceneObject.h"

namespace eng {
namespace {

// Returns null after logging which object and component asked, so the caller only has to test the
// result.
MaterialPtr materialOf(const std::string& path, const Component& c) {
    std::string error;
    ShaderPtr s = Shader::find(path, error);
    if (!s) {
        log().error(error + ", on \"" + c.object()->path() + "\" (" + c.kindName() + "); no bloom");
        return nullptr;
    }
    auto m = std::make_shared<Material>(s);
    m->name = path;
    return m;
}

}  // namespace

void Bloom::onCreate() {
    if (shader.empty()) shader = "shaders/effect_bloom.glsl";
    ImageEffect::onCreate();
    // The base class found no material, so the extra passes would serve nothing.
    if (!material()) return;
    bright_ = materialOf("shaders/effect_bloom_bright.glsl", *this);
    blur_ = materialOf("shaders/effect_bloom_blur.glsl", *this);
    if (!bright_ || !blur_) {
        setMaterial(nullptr);  // the picture goes through as it is
        return;
    }
    const int d = std::clamp(divisor, 1, 16);
    addPicture(bright_, "_BloomBright", d);
    addPicture(blur_, "_BloomTex", d);
}

// Settings are clamped on their way to the shaders; the fields keep what was written to them.
void Bloom::prepare(const Camera&, int, int) {
    if (bright_) {
        bright_->setFloat("_Threshold", std::clamp(threshold, 0.0f, 1.0f));
        bright_->setFloat("_Colourful", std::clamp(colourful, 0.0f, 1.0f));
    }
    if (material()) material()->setFloat("_Intensity", std::max(intensity, 0.0f));
}

void Bloom::bind(ClassBuilder<Bloom>& c) {
    c.field("threshold", &Bloom::threshold);
    c.field("intensity", &Bloom::intensity);
    c.field("colourful", &Bloom::colourful);
    c.field("divisor", &Bloom::divisor);
}

}  // namespace eng
