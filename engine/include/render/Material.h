#pragma once
// Materials: a shader and named properties (float, int, colour, vector, matrix, 2D or 3D texture).
//
// Renderers share a material unless one asks for its own copy (MeshRenderer::material()); a
// change to the shared one shows on every renderer that uses it.
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "core/Math.h"
#include "render/Shader.h"
#include "render/Texture.h"

namespace eng {

struct MaterialColor {
    Vec4 value{1.0f};
};

using MaterialValue = std::variant<float, int, MaterialColor, Vec4, Mat4, TexturePtr, Texture3DPtr>;

class Material {
public:
    explicit Material(ShaderPtr shader = nullptr) : shader_(std::move(shader)) {}

    const ShaderPtr& shader() const { return shader_; }
    void setShader(ShaderPtr shader) { shader_ = std::move(shader); }
    /// For log lines.
    std::string name;

    void setFloat(const std::string& key, float v) { props_[key] = v; }
    void setInt(const std::string& key, int v) { props_[key] = v; }
    void setColor(const std::string& key, Vec4 c) { props_[key] = MaterialColor{c}; }
    void setVector(const std::string& key, Vec4 v) { props_[key] = v; }
    void setMatrix(const std::string& key, const Mat4& m) { props_[key] = m; }
    void setTexture(const std::string& key, TexturePtr t) { props_[key] = std::move(t); }
    void setTexture3D(const std::string& key, Texture3DPtr t) { props_[key] = std::move(t); }

    /// The value, or `fallback` when the property is missing or of another kind.
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    int getInt(const std::string& key, int fallback = 0) const;
    Vec4 getColor(const std::string& key, Vec4 fallback = Vec4(1.0f)) const;
    Vec4 getVector(const std::string& key, Vec4 fallback = Vec4(0.0f)) const;
    Mat4 getMatrix(const std::string& key, const Mat4& fallback = Mat4(1.0f)) const;
    TexturePtr getTexture(const std::string& key) const;
    bool has(const std::string& key) const { return props_.count(key) != 0; }

    const std::map<std::string, MaterialValue>& properties() const { return props_; }

    /// The shared default material of a shader path ("shaders/lit.glsl"), made once; nullptr with
    /// `error` set when the shader cannot be read.
    static std::shared_ptr<Material> shared(const std::string& shaderPath, std::string& error);

private:
    ShaderPtr shader_;
    std::map<std::string, MaterialValue> props_;
};

using MaterialPtr = std::shared_ptr<Material>;

/// A material field by path (`AssetRef<Material> look;`, written "shaders/lit.glsl"): the shared
/// default material of that shader, made once.
template <>
struct AssetLoader<Material> {
    static MaterialPtr load(const std::string& shaderPath, std::string& error) {
        return Material::shared(shaderPath, error);
    }
};

}  // namespace eng
