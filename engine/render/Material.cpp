/*
 * Reads typed properties out of a material's name-to-value map, with a fallback for each type, and
 * hands out one shared default material per shader.
 */
#include "render/Material.h"

#include "assets/Assets.h"

namespace eng {
namespace {
template <class T>
const T* get(const std::map<std::string, MaterialValue>& props, const std::string& name) {
    // Null covers both an unknown name and a value of another type, so getFloat() on a property
    // stored as an int gives the fallback.
    auto it = props.find(name);
    return it == props.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

float Material::getFloat(const std::string& n, float fallback) const {
    const float* v = get<float>(props_, n);
    return v ? *v : fallback;
}
int Material::getInt(const std::string& n, int fallback) const {
    const int* v = get<int>(props_, n);
    return v ? *v : fallback;
}
Vec4 Material::getColor(const std::string& n, Vec4 fallback) const {
    const MaterialColor* v = get<MaterialColor>(props_, n);
    return v ? v->value : fallback;
}
Vec4 Material::getVector(const std::string& n, Vec4 fallback) const {
    const Vec4* v = get<Vec4>(props_, n);
    return v ? *v : fallback;
}
Mat4 Material::getMatrix(const std::string& n, const Mat4& fallback) const {
    const Mat4* v = get<Mat4>(props_, n);
    return v ? *v : fallback;
}
TexturePtr Material::getTexture(const std::string& n) const {
    const TexturePtr* v = get<TexturePtr>(props_, n);
    return v ? *v : nullptr;
}

std::shared_ptr<Material> Material::shared(const std::string& shaderPath, std::string& error) {
    static std::map<std::string, std::shared_ptr<Material>> cache;
    // The asset root is part of the key, so the same path under another root gets its own
    // material.
    const std::string key = assets::root() + "|" + shaderPath;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto shader = Shader::find(shaderPath, error);
    // A failure is not cached, so a later call tries the shader again.
    if (!shader) return nullptr;
    auto m = std::make_shared<Material>(shader);
    m->name = shaderPath;
    m->setColor("_Color", Vec4(1.0f));
    cache[key] = m;
    return m;
}

}  // namespace eng
