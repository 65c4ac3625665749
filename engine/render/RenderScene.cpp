/*
 * Keeps duplicate-free lists of a world's cameras, lights and renderers, and chooses the main
 * camera from them. Construction sweeps the object tree for components that are already running,
 * then registers the scene as a world module. From then on a component such as SkinnedMesh looks
 * the module up and adds or removes itself when it is enabled or disabled. The lists hold plain
 * pointers and own nothing, so an entry has to be removed before its object dies.
 */
#include "render/RenderScene.h"

#include <algorithm>

#include "core/SceneObject.h"
#include "render/Camera.h"
#include "render/MeshRenderer.h"
#include "render/SkinnedMesh.h"

namespace eng {
namespace {
template <class T>
void removeFrom(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}
template <class T>
void addOnce(std::vector<T*>& v, T* x) {
    // The linear search keeps the order of first insertion and makes a second add harmless, for
    // instance from a component the constructor already picked up.
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}
template <class T>
void pickUp(SceneObject& o, std::vector<T*>& out) {
    for (size_t i = 0; i < o.componentCount(); ++i)
        if (auto* c = dynamic_cast<T*>(o.componentAt(i)); c && !c->isDestroyed() && c->isRunning())
            addOnce(out, c);
    for (size_t i = 0; i < o.childCount(); ++i) pickUp(*o.child(i), out);
}
}  // namespace

RenderScene::RenderScene(World& world) : world_(world) {
    for (size_t i = 0; i < world.rootCount(); ++i) {
        SceneObject& root = *world.rootAt(i);
        pickUp(root, cameras_);
        pickUp(root, lights_);
        pickUp(root, meshes_);
        pickUp(root, sprites_);
        pickUp(root, skinned_);
    }
    world_.addModule(this);
}

RenderScene::~RenderScene() { world_.removeModule(this); }

void RenderScene::add(Camera* c) { addOnce(cameras_, c); }
void RenderScene::add(Light* l) { addOnce(lights_, l); }
void RenderScene::add(MeshRenderer* r) { addOnce(meshes_, r); }
void RenderScene::add(SpriteRenderer* s) { addOnce(sprites_, s); }
void RenderScene::add(SkinnedMesh* s) { addOnce(skinned_, s); }
void RenderScene::remove(Camera* c) { removeFrom(cameras_, c); }
void RenderScene::remove(Light* l) { removeFrom(lights_, l); }
void RenderScene::remove(MeshRenderer* r) { removeFrom(meshes_, r); }
void RenderScene::remove(SpriteRenderer* s) { removeFrom(sprites_, s); }
void RenderScene::remove(SkinnedMesh* s) { removeFrom(skinned_, s); }
// The constructor's sweep does not gather quad sources; they enter through this call.
void RenderScene::add(QuadSource* q) { addOnce(quads_, q); }
void RenderScene::remove(QuadSource* q) { removeFrom(quads_, q); }

std::vector<Camera*> RenderScene::camerasByDepth() const {
    std::vector<Camera*> out = cameras_;
    // Stable, so cameras of equal depth stay in the order they were added.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* RenderScene::mainCamera() const {
    Camera* first = nullptr;
    // Depths 2, 0 and 1 with the last two flagged give the camera at 0; with no flag set, the
    // lowest depth wins as well.
    for (Camera* c : camerasByDepth()) {
        if (c->isMain) return c;
        if (!first) first = c;
    }
    return first;
}

}  // namespace eng
