#pragma once
// The drawables of one world: its enabled cameras, lights, mesh renderers, sprite renderers and skinned meshes,
// registered by the components themselves as they are switched on and off. No GL here: the render
// list reads it each frame, and so do game components that look for the main camera.
//
//   RenderScene scene(world);               // adds itself to the world's frame modules
//   obj->addComponent<Camera>();            // on enable: world.module<RenderScene>()->add(...)
//   Camera* c = Camera::main(world);        // through world.module<RenderScene>()
//
// A world without a render scene draws nothing and has no main camera; components enabled there
// register nowhere. A render scene made after some components were enabled picks them up, so the
// order in which a fixture builds its modules does not matter.
#include <vector>

#include "core/Math.h"
#include "core/World.h"
#include "render/Texture.h"

namespace eng {

class Camera;
class Mesh;
class Light;
class MeshRenderer;
class SpriteRenderer;
class SkinnedMesh;

/// Something drawn as camera-facing quads in one draw call (a particle system): it writes its
/// quads for a camera into `out` (positions, uvs, colours and indices; `out` arrives empty).
class QuadSource {
public:
    virtual ~QuadSource() = default;
    virtual void writeQuads(const Vec3& right, const Vec3& up, Mesh& out) const = 0;
    /// The component it is (for the draw item's source).
    virtual const Component* quadComponent() const = 0;
    /// The picture each quad shows (its uvs run 0..1 over it); null: a plain square.
    virtual const TexturePtr* quadTexture() const { return nullptr; }
    /// True: the quads add their light to what is behind them (sparks, glows); false: blended
    /// over it by their alpha (smoke, water).
    virtual bool quadsAdditive() const { return false; }
};

class RenderScene : public FrameModule {
public:
    explicit RenderScene(World& world);
    ~RenderScene() override;
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;

    World& world() const { return world_; }

    /// Adding one already there does nothing.
    void add(Camera* c);
    void add(Light* l);
    void add(MeshRenderer* r);
    void add(SpriteRenderer* s);
    void add(SkinnedMesh* s);
    void add(QuadSource* q);
    void remove(Camera* c);
    void remove(Light* l);
    void remove(MeshRenderer* r);
    void remove(SpriteRenderer* s);
    void remove(SkinnedMesh* s);
    void remove(QuadSource* q);

    /// Enabled cameras in order of depth (equal depths: in the order they were enabled).
    std::vector<Camera*> camerasByDepth() const;
    /// The enabled camera marked `isMain`, else the first enabled one by depth.
    Camera* mainCamera() const;
    /// The light of the scene: the first enabled one.
    Light* light() const { return lights_.empty() ? nullptr : lights_.front(); }
    /// Enabled renderers in the order they were enabled.
    const std::vector<MeshRenderer*>& meshRenderers() const { return meshes_; }
    const std::vector<SpriteRenderer*>& spriteRenderers() const { return sprites_; }
    const std::vector<SkinnedMesh*>& skinnedMeshes() const { return skinned_; }
    const std::vector<QuadSource*>& quadSources() const { return quads_; }

private:
    World& world_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> meshes_;
    std::vector<SpriteRenderer*> sprites_;
    std::vector<SkinnedMesh*> skinned_;
    std::vector<QuadSource*> quads_;
};

}  // namespace eng
