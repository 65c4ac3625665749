/*
 * Implements a node of the scene tree: its place among parent and children, its transform, and the
 * components it owns. The transform is stored relative to the parent; the world matrix and scale
 * are worked out by walking up the parents at each request, and world setters convert back to
 * local values. Switching, re-parenting and attaching go through World, which runs the hooks and
 * holds a re-parenting asked for during a pass until that pass ends.
 */
#include "core/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Reflection.h"
#include "core/World.h"

namespace eng {

SceneObject::SceneObject(World* world, std::string name) : world_(world), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children first, then our components; handles are released by each destructor.
    children_.items.clear();
    components_.clear();
}

// i counts the objects still present, not slots: in [A, hole, C], index 1 is C. During a pass the
// slots must not move, so holes are stepped over one by one; otherwise they are closed first.
SceneObject* ObjectList::at(size_t i, bool inPass) const {
    if (!holes) return items[i].get();
    if (!inPass) {
        const_cast<ObjectList*>(this)->close();
        return items[i].get();
    }
    for (auto& o : items)
        if (o && i-- == 0) return o.get();
    return nullptr;
}

// The slot stays behind as a null, so the siblingIndex_ of the others holds and several can be
// taken in a row before settle.
std::unique_ptr<SceneObject> ObjectList::take(size_t at) {
    std::unique_ptr<SceneObject> owned = std::move(items[at]);
    ++holes;
    return owned;
}

void ObjectList::settle() {
    if (holes == items.size()) {
        items.clear();
        holes = 0;
    } else if (holes * 8 >= items.size()) {
        // Closing may move many objects, so it waits until an eighth of the slots are holes: of
        // 16, one hole stays and two are closed.
        close();
    }
}

void ObjectList::close() {
    if (!holes) return;
    size_t w = 0;
    while (w < items.size() && items[w]) ++w;
    // Objects keep their order, and each moved one gets its new siblingIndex_, which World::unlink
    // uses to find its slot.
    for (size_t r = w; r < items.size(); ++r) {
        if (!items[r]) continue;
        items[w] = std::move(items[r]);
        items[w]->siblingIndex_ = static_cast<std::uint32_t>(w);
        ++w;
    }
    items.resize(w);
    holes = 0;
}

SceneObject* SceneObject::child(size_t i) const {
    ENG_ASSERT(i < children_.count(), "child index past the last child");
    return children_.at(i, world_->inPass());
}

void SceneObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        log().warning("object \"" + path() + "\": layer " + std::to_string(layer) + " is outside 0..31");
        layer = std::clamp(layer, 0, 31);
    }
    layer_ = layer;
}

std::string SceneObject::path() const {
    std::string p;
    for (const SceneObject* o = this; o; o = o->parent_) p = "/" + o->name_ + p;
    return p;
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    world_->setActive(this, active);
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

SceneObject* SceneObject::findChild(const std::string& name) const {
    // Objects waiting for destruction are still in the list, so they are passed over by their
    // flags.
    for (auto& c : children_.items)
        if (c && c->name_ == name && !c->destroyPending_ && !c->destroyRequested_) return c.get();
    return nullptr;
}

bool SceneObject::isChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

// Returns true once the request is handed on, which during a pass is before parent_ changes. The
// descendant test keeps loops out of the tree; they would make the walks up parent_ endless.
bool SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return true;
    if (parent == this || (parent && parent->isChildOf(this))) {
        log().warning("object \"" + path() + "\": cannot become a child of its own descendant");
        return false;
    }
    world_->reparent(this, parent, keepWorld);
    return true;
}

Vec3 SceneObject::worldScale() const { return parent_ ? parent_->worldScale() * localScale_ : localScale_; }

Vec3 SceneObject::localEuler() const { return toEuler(localRotation_); }
void SceneObject::setLocalEuler(const Vec3& degrees) { localRotation_ = fromEuler(degrees); }

Mat4 SceneObject::localToWorld() const {
    // Scale applies first, then rotation, then translation. Under an unrotated parent at (10, 0,
    // 0) with scale 2, a child at (1, 0, 0) lands at (12, 0, 0).
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorld() * m : m;
}

Mat4 SceneObject::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 SceneObject::positionUnderParent() const { return Vec3(parent_->localToWorld() * Vec4(localPosition_, 1.0f)); }

void SceneObject::setPosition(const Vec3& p) {
    localPosition_ = parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1.0f)) : p;
}


void SceneObject::setRotation(const Quat& q) {
    // Takes the parent's turn out: with the parent at 90 degrees about the up axis, asking for 120
    // stores 30. Normalizing keeps rounding errors from building up.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vec3 SceneObject::euler() const { return toEuler(rotation()); }
void SceneObject::setEuler(const Vec3& degrees) { setRotation(fromEuler(degrees)); }

Vec3 SceneObject::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }
Vec3 SceneObject::inverseTransformPoint(const Vec3& w) const { return Vec3(worldToLocal() * Vec4(w, 1.0f)); }

void SceneObject::translate(const Vec3& delta, Axes axes) {
    // Own axes turn delta by the world rotation but do not scale it, so its length stays in world
    // units.
    setPosition(position() + (axes == Axes::Own ? rotation() * delta : delta));
}

void SceneObject::rotate(const Vec3& degrees, Axes axes) {
    const Quat r = fromEuler(degrees);
    // Multiplying on the right turns about the object's own axes; the other branch multiplies the
    // world rotation on the left to turn about the world's.
    if (axes == Axes::Own)
        localRotation_ = glm::normalize(localRotation_ * r);
    else
        setRotation(r * rotation());
}

void SceneObject::rotateAround(const Vec3& axis, float degrees, Axes axes) {
    const Quat r = angleAxis(degrees, axis);
    if (axes == Axes::Own)
        localRotation_ = glm::normalize(localRotation_ * r);
    else
        setRotation(r * rotation());
}

// A target at the object's own position gives no direction, and lookRotation then returns the
// identity rotation.
void SceneObject::lookAt(const Vec3& target, const Vec3& up) { setRotation(lookRotation(target - position(), up)); }

Component* SceneObject::attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    // The component needs its object and its place in the list before componentAttached, which
    // reads object_ and may run onCreate at once.
    components_.push_back(std::move(component));
    world_->componentAttached(c);
    return c;
}

Component* SceneObject::addComponent(const ClassInfo& info) {
    if (!info.create) {
        log().error("cannot add component \"" + info.name + "\": the class cannot be made on its own");
        return nullptr;
    }
    auto c = info.create();
    // Set before attach, so that getComponent can already match the component by kind during
    // onCreate.
    c->setClassInfo(&info);
    return attach(std::move(c));
}

Component* SceneObject::getComponent(const ClassInfo& kind) const {
    for (auto& c : components_)
        if (!c->isDestroyed() && c->classInfo() && c->classInfo()->isA(&kind)) return c.get();
    return nullptr;
}

std::vector<Component*> SceneObject::getComponentsInTree(const ClassInfo& kind, bool includeInactive) const {
    std::vector<Component*> out;
    collect(out, includeInactive,
            [&](Component* c) { return c->classInfo() && c->classInfo()->isA(&kind) ? c : nullptr; });
    return out;
}

}  // namespace eng
