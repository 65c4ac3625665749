/*
 * Turns an effect's bound fields into a ready material: the shader path gives the material, then
 * each entry of `values` is set on it as a float or a vector.
 */
#include "render/ImageEffect.h"

#include "core/Log.h"
#include "core/SceneObject.h"

namespace eng {

void ImageEffect::onCreate() {
    // A material already in place is kept and still receives the values; a failed shader lookup
    // leaves none.
    if (!material_ && !shader.empty()) {
        std::string error;
        ShaderPtr s = Shader::find(shader, error);
        if (!s) {
            log().error(error + ", on \"" + object()->path() + "\" (" + kindName() + ")");
            return;
        }
        material_ = std::make_shared<Material>(s);
        material_->name = shader;
    }
    if (!material_) return;
    for (size_t i = 0; i < values.size(); ++i) {
        const EffectValue& v = values[i];
        if (v.name.empty() || v.value.empty() || v.value.size() > 4) {
            log().error("\"" + object()->path() + "\" (" + kindName() + "), field \"values\" entry " +
                        std::to_string(i) + ": needs a name and one to four numbers; left out");
            continue;
        }
        if (v.value.size() == 1) {
            material_->setFloat(v.name, v.value[0]);
        } else {
            // Numbers not given stay zero, so {0.5, 2} is set as (0.5, 2, 0, 0), while a single
            // number is set as a float.
            Vec4 x(0.0f);
            for (size_t k = 0; k < v.value.size(); ++k) x[int(k)] = v.value[k];
            material_->setVector(v.name, x);
        }
    }
}

void EffectValue::bind(ClassBuilder<EffectValue>& c) {
    c.field("name", &EffectValue::name);
    c.field("value", &EffectValue::value);
}

void ImageEffect::bind(ClassBuilder<ImageEffect>& c) {
    c.field("shader", &ImageEffect::shader);
    c.field("values", &ImageEffect::values);
}

}  // namespace eng
