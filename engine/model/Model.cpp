// Models as scene objects: instantiation, clip sampling and posing, CPU skinning.
#include "model/Model.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "render/MeshRenderer.h"

namespace eng {

// ---- clips -------------------------------------------------------------------------------------

Vec4 ModelClip::Channel::sample(float t) const {
    // front() and back() below need at least one key, so an empty channel returns early.
    if (times.empty()) return Vec4(0.0f);
    const bool cubic = interpolation == Interpolation::CubicSpline;
    // Cubic channels store three entries per key, in-tangent, value, out-tangent, so the value of
    // key 2 is at index 7; the other modes store one entry per key.
    auto value = [&](size_t k) { return values[cubic ? 3 * k + 1 : k]; };
    const bool rotation = target == Target::Rotation;
    // Blending can leave a rotation shorter than unit length, so it is normalised here; a
    // zero-length one becomes the identity, with w last.
    auto finish = [&](Vec4 v) {
        if (rotation) {
            const float len = glm::length(v);
            v = len > 0.0f ? v / len : Vec4(0, 0, 0, 1);
        }
        return v;
    };
    // Times outside the keys hold the first or last value. Past these two tests t lies strictly
    // between the ends, so key k + 1 exists below.
    if (t <= times.front()) return finish(value(0));
    if (t >= times.back()) return finish(value(times.size() - 1));
    // upper_bound finds the first key later than t, and the one before it starts the segment. With
    // keys at 0, 1, 2 and t = 1 it finds index 2, so k = 1 and s = 0.
    const size_t k = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const float span = times[k + 1] - times[k];
    const float s = span > 0.0f ? (t - times[k]) / span : 0.0f;
    switch (interpolation) {
    case Interpolation::Step: return finish(value(k));
    case Interpolation::CubicSpline: {
        // Hermite between the two keys, with the out-tangent of the first and the in-tangent of
        // the second, both scaled by the time between them.
        const Vec4 p0 = value(k), p1 = value(k + 1);
        // For k = 0 these are entries 2 and 3: the out-tangent of key 0 and the in-tangent of key
        // 1.
        const Vec4 m0 = values[3 * k + 2] * span, m1 = values[3 * (k + 1)] * span;
        const float s2 = s * s, s3 = s2 * s;
        return finish((2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * p1 + (s3 - s2) * m1);
    }
    case Interpolation::Linear:
    default:
        // Rotations are slerped along the arc rather than mixed by component. Keys hold x, y, z, w
        // while the Quat constructor takes w first, hence the reordering on the way in and out.
        if (rotation) {
            const Vec4 a = value(k), b = value(k + 1);
            const Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), s);
            return finish(Vec4(q.x, q.y, q.z, q.w));
        }
        return glm::mix(value(k), value(k + 1), s);
    }
}

// ---- the model ---------------------------------------------------------------------------------

Mat4 Model::restWorld(int node) const {
    // Walks from the node up to its root, putting each parent's matrix on the left, so the result
    // is relative to the model, not the scene. An index out of range gives the identity; parent
    // links must not form a cycle.
    Mat4 m(1.0f);
    for (int i = node; i >= 0 && size_t(i) < nodes.size(); i = nodes[size_t(i)].parent) {
        const ModelNode& n = nodes[size_t(i)];
        m = glm::translate(Mat4(1.0f), n.position) * glm::mat4_cast(n.rotation) * glm::scale(Mat4(1.0f), n.scale) * m;
    }
    return m;
}

// Node names may repeat; the lowest index wins, and -1 means no match.
int Model::findNode(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

int Model::findClip(const std::string& name) const {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return int(i);
    return -1;
}

// Works in passes: order the nodes, create all objects, then attach meshes. The new root sits
// under the given parent and carries the ModelInstance that maps node indices to objects.
SceneObject* Model::instantiate(World& world, SceneObject* parent, const std::string& name) const {
    // Without a name the file's stem is used, so "props/crate.glb" gives "crate"; with no source
    // either, the object is called "Model".
    const std::string rootName = name.empty() ? std::filesystem::path(source).stem().string() : name;
    SceneObject* root = world.createObject(rootName.empty() ? "Model" : rootName, parent);
    auto* instance = root->addComponent<ModelInstance>();
    // Sized up front so that slot i belongs to model node i; nodes not reached from the roots keep
    // an empty reference.
    instance->nodes.assign(nodes.size(), Ref<SceneObject>());
    // Parents first: a node's object is made under its parent's object.
    std::vector<int> order(roots.begin(), roots.end());
    // The list grows while it is walked, giving breadth-first order. It is read by index because
    // push_back may move its storage.
    for (size_t k = 0; k < order.size(); ++k)
        for (int c : nodes[size_t(order[k])].children) order.push_back(c);
    for (int i : order) {
        const ModelNode& n = nodes[size_t(i)];
        SceneObject* up = n.parent >= 0 ? instance->nodes[size_t(n.parent)].get() : root;
        SceneObject* o = world.createObject(n.name, up);
        o->setLocalPosition(n.position);
        o->setLocalRotation(n.rotation);
        o->setLocalScale(n.scale);
        instance->nodes[size_t(i)] = o;
    }
    auto materialsOf = [&](const ModelMesh& mm) {
        std::vector<MaterialPtr> list;
        // A negative index gets a fresh default material instead of being skipped, which keeps the
        // list in step with mm.materials.
        for (int m : mm.materials) list.push_back(m >= 0 ? materials[size_t(m)] : std::make_shared<Material>());
        return list;
    };
    // Meshes need a second pass because a skin's joints can lie anywhere in the tree, and their
    // objects must exist before they are taken as bones.
    for (int i : order) {
        const ModelNode& n = nodes[size_t(i)];
        if (n.mesh < 0 || !n.drawMesh) continue;
        SceneObject* o = instance->nodes[size_t(i)].get();
        const ModelMesh& mm = meshes[size_t(n.mesh)];
        // A node with a skin whose mesh has no bind poses is drawn as a plain static mesh.
        if (n.skin >= 0 && !n.drawMesh->bindPoses.empty()) {
            const ModelSkin& skin = skins[size_t(n.skin)];
            auto* sm = o->addComponent<SkinnedMesh>();
            sm->mesh = n.drawMesh;
            sm->materials = materialsOf(mm);
            for (int j : skin.joints) sm->bones.push_back(instance->nodes[size_t(j)]);
            // A skin that names no skeleton node uses its first joint as root, so it must have at
            // least one.
            sm->rootBone = instance->nodes[size_t(skin.skeleton >= 0 ? skin.skeleton : skin.joints.front())];
        } else {
            o->addComponent<MeshHolder>()->setMesh(n.drawMesh);
            o->addComponent<MeshRenderer>()->setMaterials(materialsOf(mm));
        }
    }
    instance->model = weak_from_this().lock();  // empty for a model not held by a shared pointer
    return root;
}

// ---- the instance ------------------------------------------------------------------------------

SceneObject* ModelInstance::node(int index) const {
    return index >= 0 && size_t(index) < nodes.size() ? nodes[size_t(index)].get() : nullptr;
}

// Puts back what the previous clip posed and the next one does not key, so no old pose lingers.
// Going from a clip that moves and turns node 3 to one that only turns it resets its position.
// Without a model there is no rest pose to return to.
void ModelInstance::restoreRest(const ModelClip& next) {
    if (!model) return;
    for (const auto& [index, target] : posedChannels_) {
        // Bindings are captured through copies: the web build's clang 14 captures no structured binding.
        const bool keyed = std::any_of(next.channels.begin(), next.channels.end(),
                                       [i = index, t = target](const ModelClip::Channel& c) { return c.node == i && c.target == t; });
        if (keyed || index < 0 || static_cast<size_t>(index) >= model->nodes.size()) continue;
        SceneObject* o = node(index);
        if (!o) continue;
        const ModelNode& rest = model->nodes[size_t(index)];
        switch (target) {
        case ModelClip::Target::Translation: o->setLocalPosition(rest.position); break;
        case ModelClip::Target::Rotation: o->setLocalRotation(rest.rotation); break;
        case ModelClip::Target::Scale: o->setLocalScale(rest.scale); break;
        }
    }
}

void ModelInstance::pose(const ModelClip& clip, float seconds) {
    // Clips are told apart by address, so repeated calls with one clip skip this. restoreRest must
    // run before posedChannels_ is refilled, as it reads the previous clip's pairs from there.
    if (posed_ != &clip) {
        restoreRest(clip);
        posed_ = &clip;
        posedChannels_.clear();
        for (const ModelClip::Channel& ch : clip.channels) posedChannels_.emplace_back(ch.node, ch.target);
    }
    for (const ModelClip::Channel& ch : clip.channels) {
        SceneObject* o = node(ch.node);
        if (!o) continue;
        const Vec4 v = ch.sample(seconds);
        switch (ch.target) {
        case ModelClip::Target::Translation: o->setLocalPosition(Vec3(v)); break;
        // Sampled rotations come as x, y, z, w, and Quat takes w first.
        case ModelClip::Target::Rotation: o->setLocalRotation(Quat(v.w, v.x, v.y, v.z)); break;
        case ModelClip::Target::Scale: o->setLocalScale(Vec3(v)); break;
        }
    }
}

void ModelInstance::bind(ClassBuilder<ModelInstance>&) {}

void ModelSource::onCreate() {
    // An existing instance is kept, so a second call does not build another copy, and an empty
    // path loads nothing.
    if (instance_ || model.empty()) return;
    std::string error;
    ModelPtr m = Model::load(model, error);
    // A failed load is logged with the object's path and leaves instance_ unset; the object itself
    // stays.
    if (!m) {
        log().error("model \"" + model + "\" on \"" + object()->path() + "\" (ModelSource): " + error);
        return;
    }
    instance_ = m->instantiate(world(), object(), name);
}

void ModelSource::bind(ClassBuilder<ModelSource>& c) {
    c.field("model", &ModelSource::model);
    c.field("name", &ModelSource::name);
}

void registerModelTypes() {
    registerComponent<ModelInstance>("ModelInstance");
    registerComponent<ModelSource>("ModelSource");
}

}  // namespace eng
