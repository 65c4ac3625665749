#include "render/ImageEffect.h"

#include "core/Log.h"
#include "core/SceneObject.h"

namespace eng {

void ImageEffect::onCreate() {
    if (material_ || shader.empty()) return;
    std::string error;
    ShaderPtr s = Shader::find(shader, error);
    if (!s) {
        log().error(error + ", on \"" + object()->path() + "\" (" + kindName() + ")");
        return;
    }
    material_ = std::make_shared<Material>(s);
    material_->name = shader;
}

void ImageEffect::bind(ClassBuilder<ImageEffect>& c) { c.field("shader", &ImageEffect::shader); }

}  // namespace eng
