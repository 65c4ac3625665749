/*
 * Turns the scene fields of mesh holders, mesh renderers and sprite renderers into meshes,
 * materials and textures when they are created, and adds the renderers to the world's RenderScene
 * on enabling and removes them on disabling. Mesh renderers begin with a material shared per
 * shader where they can, and move to a private copy the first time material() is called.
 */
#include "render/MeshRenderer.h"

#include <algorithm>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "render/RenderScene.h"

namespace eng {
namespace {
std::string where(const Component& c) { return "\"" + c.object()->path() + "\" (" + c.kindName() + ")"; }

TexturePtr textureAt(const std::string& path, const Component& owner) {
    std::string error;
    TexturePtr t = textures::byPath(path, &error);
    // Logs only when the lookup gave a reason; the caller still has to handle a null texture.
    if (!t && !error.empty()) log().error(error + ", on " + where(owner));
    return t;
}
}  // namespace

void MeshHolder::onCreate() {
    // A mesh assigned beforehand takes precedence over the primitive's name.
    if (mesh_ || primitive.empty()) return;
    mesh_ = primitives::byName(primitive);
    if (!mesh_)
        log().error("unknown primitive \"" + primitive + "\" on " + where(*this) +
                    " (known: Box, Sphere, Capsule, Plane, Quad)");
    else if (tile > 0.0f)
        primitives::tileUvs(*mesh_, object()->worldScale(), tile);  // each holder's primitive is its own
}

void MeshHolder::bind(ClassBuilder<MeshHolder>& c) {
    c.field("primitive", &MeshHolder::primitive);
    c.field("tile", &MeshHolder::tile);
}

void MeshRenderer::onCreate() { ensureMaterial(); }
void MeshRenderer::onEnabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->add(this);
}
void MeshRenderer::onDisabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->remove(this);
}
void SpriteRenderer::onEnabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->add(this);
}
void SpriteRenderer::onDisabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->remove(this);
}

void MeshRenderer::ensureMaterial() {
    // Does nothing once a material exists, so material() can call it again after onCreate().
    if (!materials_.empty()) return;
    std::string error;
    MaterialPtr base = Material::shared(shader, error);
    if (!base) {
        log().error(error + ", on " + where(*this));
        return;
    }
    const bool plain = color == Vec4(1.0f) && texture.empty();
    // White without a texture matches the shared material's own settings, so no copy is needed.
    if (plain) {
        materials_.push_back(base);
        return;
    }
    // A renderer with its own colour or picture in the scene file gets a material of its own.
    auto m = std::make_shared<Material>(*base);
    m->setColor("_Color", color);
    if (!texture.empty())
        if (TexturePtr t = textureAt(texture, *this)) m->setTexture("_MainTex", t);
    materials_.push_back(m);
}

// Copies before handing out a reference, since writing to the shared material would change every
// renderer using it. If the shader failed, an empty material takes its place.
Material& MeshRenderer::material() {
    ensureMaterial();
    if (materials_.empty()) materials_.push_back(std::make_shared<Material>());
    if (!ownCopy_) {
        materials_[0] = std::make_shared<Material>(*materials_[0]);
        ownCopy_ = true;
    }
    return *materials_[0];
}

const MaterialPtr& MeshRenderer::sharedMaterial() const {
    // Being static, this null pointer outlives the call, so a reference to it can be returned.
    static const MaterialPtr none;
    return materials_.empty() ? none : materials_[0];
}

void MeshRenderer::setSharedMaterial(MaterialPtr m) {
    if (materials_.empty()) materials_.push_back(std::move(m));
    else materials_[0] = std::move(m);
    // Makes the next material() call copy the new material instead of editing the one passed in.
    ownCopy_ = false;
}

void MeshRenderer::bind(ClassBuilder<MeshRenderer>& c) {
    c.field("shader", &MeshRenderer::shader);
    c.field("color", &MeshRenderer::color);
    c.field("texture", &MeshRenderer::texture);
    c.field("castShadows", &MeshRenderer::castShadows);
}

void SpriteRenderer::onCreate() {
    if (!sprite_ && !texture.empty()) sprite_ = textureAt(texture, *this);
}

Vec2 SpriteRenderer::size() const {
    // One unit square stands in for a missing sprite, and the check also prevents division by
    // zero. Otherwise 128 by 64 pixels at 64 per unit gives 2 by 1.
    if (!sprite_ || pixelsPerUnit <= 0.0f) return Vec2(1.0f);
    return Vec2(sprite_->width(), sprite_->height()) / pixelsPerUnit;
}

void SpriteRenderer::bind(ClassBuilder<SpriteRenderer>& c) {
    c.field("texture", &SpriteRenderer::texture);
    c.field("color", &SpriteRenderer::color);
    c.field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit);
}

}  // namespace eng
