#pragma once
// Scene objects: a name, a tag, a layer, an own active flag, a parent, a transform and components.
//
// An object is active in the hierarchy when it and all its ancestors are. The transform is kept
// local (position, rotation, scale relative to the parent); world values are worked out from the
// chain of parents when asked for.
#include <memory>
#include <string>
#include <vector>

#include "core/Component.h"
#include "core/Assert.h"
#include "core/Math.h"
#include "core/Slab.h"

namespace eng {

class World;
struct ClassInfo;

/// Which axes a move or turn is measured along: the object's own (its rotation) or the world's.
enum class Axes { Own, World };

class SceneObject;

/// The children of an object, or the roots of a world, in order. An object destroyed or moved
/// out leaves a hole in its place; the holes are closed in one sweep once they reach an eighth
/// of the list, or when the list is next read by place outside a pass. So taking one out costs
/// the same in a world of any size, and a walk under way never sees its list move.
struct ObjectList {
    std::vector<std::unique_ptr<SceneObject>> items;  // holes are empty
    std::uint32_t holes = 0;

    size_t count() const { return items.size() - holes; }
    /// The i-th object, holes not counted. Outside a pass the holes are closed first; inside one
    /// (rare: a hook reading a list by place right after a destroy) the list is counted through.
    SceneObject* at(size_t i, bool inPass) const;
    /// Takes the object at place `at` out, leaving a hole. The places of the others stay as they
    /// are until settle() or close().
    std::unique_ptr<SceneObject> take(size_t at);
    /// Closes the holes once they reach an eighth of the list.
    void settle();
    /// Closes every hole, renumbering the places of the objects after the first.
    void close();
};

class SceneObject : public EngineObject {
public:
    ~SceneObject() override;

    // --- identity ---------------------------------------------------------------------------
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    int layer() const { return layer_; }
    void setLayer(int layer);  // 0..31; others are clamped with a log line
    /// "/Root/Child/Grandchild".
    std::string path() const;
    World& world() const { return *world_; }

    // --- activation -------------------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    /// Runs the lifecycle hooks of every component whose state changes, depth first, at once:
    /// switched off, the object's disable hooks have run when this returns. Switching on is
    /// refused (one log line) while this object, or one below it, is still being switched off.
    void setActive(bool active);
    bool isDestroyed() const { return destroyPending_; }

    // --- hierarchy --------------------------------------------------------------------------
    SceneObject* parent() const { return parent_; }
    SceneObject* root();
    size_t childCount() const { return children_.count(); }
    SceneObject* child(size_t i) const;
    /// Direct child by name (active or not), or nullptr.
    SceneObject* findChild(const std::string& name) const;
    /// Moves this object under `parent` (nullptr: a root), to the end of its children. With
    /// `keepWorld` its world placement stays as it was; otherwise its local values stay. Refuses
    /// to make a cycle. Asked for while the world runs a pass, it takes effect when the pass ends.
    bool setParent(SceneObject* parent, bool keepWorld = true);
    bool isChildOf(const SceneObject* ancestor) const;

    // --- transform --------------------------------------------------------------------------
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p; }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); }
    Vec3 localEuler() const;
    void setLocalEuler(const Vec3& degrees);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) { localScale_ = s; }
    /// World scale as the product of the local scales up the chain (exact without rotation).
    Vec3 worldScale() const;

    Vec3 position() const { return parent_ ? positionUnderParent() : localPosition_; }
    void setPosition(const Vec3& worldPosition);
    Quat rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
    void setRotation(const Quat& worldRotation);
    Vec3 euler() const;
    void setEuler(const Vec3& degrees);
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }

    /// Moves by `delta`; in Axes::Own the delta is turned by the rotation (scale is ignored).
    void translate(const Vec3& delta, Axes axes = Axes::Own);
    /// Turns by Euler degrees: about its own axes (post-multiplied) or the world's (pre-multiplied).
    void rotate(const Vec3& degrees, Axes axes = Axes::Own);
    void rotateAround(const Vec3& axis, float degrees, Axes axes = Axes::Own);
    /// Turns so that +Z points at `target`.
    void lookAt(const Vec3& target, const Vec3& up = kUp);

    // --- components -------------------------------------------------------------------------
    template <class T>
    T* addComponent();
    /// Adds a component of a registered class by its class entry (the scene loader's way).
    Component* addComponent(const ClassInfo& info);
    size_t componentCount() const { return components_.size(); }
    Component* componentAt(size_t i) const {
        ENG_ASSERT(i < components_.size(), "component index past the last component");
        return components_[i].get();
    }
    /// First component of a kind on this object (destroyed ones are skipped).
    template <class T>
    T* getComponent() const;
    Component* getComponent(const ClassInfo& kind) const;
    /// Components of a kind on this object and its descendants, depth first, self first.
    template <class T>
    std::vector<T*> getComponentsInTree(bool includeInactive = false) const;
    std::vector<Component*> getComponentsInTree(const ClassInfo& kind, bool includeInactive = false) const;
    template <class T>
    T* getComponentInTree(bool includeInactive = false) const;

private:
    friend class World;
    friend struct ObjectList;
    SceneObject(World* world, std::string name);
    Component* attach(std::unique_ptr<Component> component);
    Vec3 positionUnderParent() const;
    template <class T, class F>
    void collect(std::vector<T*>& out, bool includeInactive, F&& match) const;

    World* world_;
    // What the frame's passes read most (layer, activity, parent, transform) comes first.
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeApplied_ = true;      // the hooks have seen it active in the hierarchy
    bool destroyPending_ = false;
    bool destroyRequested_ = false;  // World::destroy asked for it: lookups skip it from then on
    bool sweep_ = false;             // destroyed: leaves its parent's list when the batch ends
    std::uint32_t siblingIndex_ = 0;  // its place in the parent's children (or the world's roots), holes counted
    SceneObject* parent_ = nullptr;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    std::string name_;
    std::string tag_;  // empty: no tag
    ObjectList children_;
    std::vector<std::unique_ptr<Component>, slab::Allocator<std::unique_ptr<Component>>> components_;
};

// ---- templates --------------------------------------------------------------------------------

const ClassInfo* classInfoFor(const std::type_info& type);

template <class T>
T* SceneObject::addComponent() {
    auto c = std::make_unique<T>();
    c->setHookMask(Component::hookMaskOf<T>());
    c->setClassInfo(classInfoFor(typeid(T)));
    return static_cast<T*>(attach(std::move(c)));
}

template <class T>
T* SceneObject::getComponent() const {
    for (auto& c : components_)
        if (!c->isDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T, class F>
void SceneObject::collect(std::vector<T*>& out, bool includeInactive, F&& match) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
        if (!c->isDestroyed())
            if (T* t = match(c.get())) out.push_back(t);
    for (auto& ch : children_.items) {
        if (!ch || (!includeInactive && !ch->activeSelf_)) continue;
        ch->collect(out, includeInactive, match);
    }
}

template <class T>
std::vector<T*> SceneObject::getComponentsInTree(bool includeInactive) const {
    std::vector<T*> out;
    collect(out, includeInactive, [](Component* c) { return dynamic_cast<T*>(c); });
    return out;
}

template <class T>
T* SceneObject::getComponentInTree(bool includeInactive) const {
    auto all = getComponentsInTree<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

template <class T>
T* Component::getComponent() const {
    return object_ ? object_->getComponent<T>() : nullptr;
}

}  // namespace eng
