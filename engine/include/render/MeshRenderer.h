#pragma once
// Mesh holders keep a mesh on an object; mesh renderers draw it with their materials (one per
// sub-mesh; the last is reused for the rest). Sprite renderers draw a textured quad. Enabled
// renderers register with their world's render scene (render/RenderScene.h).
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "render/Material.h"
#include "render/Mesh.h"

namespace eng {

class MeshHolder : public Component {
public:
    /// Set from a scene file: a primitive's name ("Box", "Sphere", "Capsule", "Plane", "Quad").
    std::string primitive;
    /// Metres one repeat of the renderer's picture covers on the primitive at the object's world
    /// scale when it is made (primitives::tileUvs); 0 keeps the primitive's own coordinates.
    float tile = 0.0f;

    void onCreate() override;
    const MeshPtr& mesh() const { return mesh_; }
    void setMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }

    static void bind(ClassBuilder<MeshHolder>& c);

private:
    MeshPtr mesh_;
};

class MeshRenderer : public Component {
public:
    /// Set from a scene file: the shader, the main colour and an optional main texture.
    std::string shader = "shaders/lit.glsl";
    Vec4 color{1.0f};
    std::string texture;
    /// Set from a scene file: whether it goes into the sun's shadow map (when its shader casts).
    bool castShadows = true;

    void onCreate() override;
    void onEnabled() override;
    void onDisabled() override;
    /// This renderer's own copy of its first material, made on first use (later changes touch
    /// only this renderer).
    Material& material();
    /// The material shared with other renderers.
    const MaterialPtr& sharedMaterial() const;
    void setSharedMaterial(MaterialPtr material);
    const std::vector<MaterialPtr>& materials() const { return materials_; }
    void setMaterials(std::vector<MaterialPtr> materials) { materials_ = std::move(materials); ownCopy_ = false; }

    static void bind(ClassBuilder<MeshRenderer>& c);

private:
    void ensureMaterial();
    std::vector<MaterialPtr> materials_;
    bool ownCopy_ = false;
};

class SpriteRenderer : public Component {
public:
    std::string texture;      // asset path; a white square when empty
    Vec4 color{1.0f};
    float pixelsPerUnit = 100.0f;

    void onCreate() override;
    void onEnabled() override;
    void onDisabled() override;
    const TexturePtr& sprite() const { return sprite_; }
    void setSprite(TexturePtr t) { sprite_ = std::move(t); }
    /// Size in world units (the picture's pixels over pixelsPerUnit).
    Vec2 size() const;

    static void bind(ClassBuilder<SpriteRenderer>& c);

private:
    TexturePtr sprite_;
};

}  // namespace eng
