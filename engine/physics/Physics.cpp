// Physics on the rigid-body library (the contract is in Physics.h).
// Sections: the library's objects for each collider and the step (entries, builds, syncing
// moves, pairs and contact reports); queries; PhysicsWorld; components.

#include "physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>
#include <typeinfo>

#include "core/Log.h"
#include "core/SceneObject.h"

namespace eng {

namespace {

btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 vec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
// Quat takes w first while btQuaternion takes it last, so the conversions must pass the parts one
// by one.
btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// Collider and Body are final: a component is one exactly when its type is, which is cheaper to
// ask than a cast through the hierarchy (these are asked on every switch on and off).
template <class T>
T* exactly(Component* c) {
    static_assert(std::is_final_v<T>);
    return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
}
template <class T>
T* firstOn(const SceneObject* o) {
    for (size_t i = 0; i < o->componentCount(); ++i)
        if (Component* c = o->componentAt(i); !c->isDestroyed())
            if (T* t = exactly<T>(c)) return t;
    return nullptr;
}

}  // namespace

namespace physics_detail {

/// What the physics world keeps for one collider, switched on or off. A collider that is
/// switched off keeps its shape and library object, out of the library's world, so that
/// switching it on again costs no build.
struct Entry {
    // Read by every step (kept together, at the front).
    Collider* raw = nullptr;
    SceneObject* object = nullptr;
    Body* bodyRaw = nullptr;   // `body` as it was found at the build (checked again when dirty)
    std::unique_ptr<btCollisionObject> object3d;  // a btRigidBody when a body moves it
    btRigidBody* rigid = nullptr;
    bool built = false;
    bool bodyDirty = false;    // a body came or went on the object or above: look again
    bool ownBody = false;      // the body is on the collider's own object
    bool dynamic = false;      // moved by the solver (writes its pose back)
    bool movedStatic = false;  // a fixed collider that code has moved: now kinematic
    bool kinematic = false;
    bool off = false;          // switched off: out of the world, in the off list
    bool inWorld = false;
    int layer = 0;
    float mass = 0.0f;
    Vec3 lastPos{0.0f};
    Quat lastRot{1, 0, 0, 0};
    Vec3 centerScaled{0.0f};

    PhysicsWorld* owner = nullptr;  // the module of the collider's world
    Ref<Collider> collider;
    Ref<Body> body;            // the body that moves this collider (own or an ancestor's), if any
    // applied body settings, to notice changes
    bool gravity = true;
    bool lockRotation = false;
    float drag = 0.0f;

    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> shape;
    size_t slot = 0;             // index in its list (on or off)
    long offSince = -1;          // pair collections made when it was last switched off
    // what the shape was made from, to notice changes made while switched off
    ShapeKind builtShape = ShapeKind::Box;
    Vec3 builtCenter{0.0f}, builtSize{0.0f}, builtScale{0.0f};
    float builtRadius = 0.0f, builtHeight = 0.0f;
    bool builtTrigger = false;
};

}  // namespace physics_detail

using physics_detail::Entry;

namespace {

// Pairs are considered only when a body is involved, the two are not parts of the same body,
// and the layer matrix lets their layers touch.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // The layer matrix first, from the proxies themselves (each joins with its layer's bit
        // as its group and the layer's row of the matrix as its mask): most pairs the
        // broadphase offers end here without a look at the colliders.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* ea = static_cast<Entry*>(a->getUserPointer());
        auto* eb = static_cast<Entry*>(b->getUserPointer());
        if (!ea || !eb) return true;
        // The body each was built with (a body that went since is built again before a step).
        return ea->bodyRaw != eb->bodyRaw;  // not both fixed, nor parts of one body
    }
};

struct Pair {
    Ref<Collider> a, b;  // a's handle orders before b's
    bool trigger = false;
    // The sort in collectPairs and the merge in afterPhysicsStep both rely on this order. The
    // trigger flag takes no part in it, so a pair whose flag alone changes is still the same pair.
    bool operator<(const Pair& o) const {
        if (!(a.handle() == o.a.handle())) return a.handle() < o.a.handle();
        return b.handle() < o.b.handle();
    }
    bool sameAs(const Pair& o) const { return a.handle() == o.a.handle() && b.handle() == o.b.handle(); }
};

struct Event {
    Pair pair;
    bool begin;
};

}  // namespace

// The library's default pools hold 4,096 contact manifolds and as many pair algorithms, allocated
// and written through when a world is made (about 4 MB a world). A world here starts with room
// for 1,024 of each; past that the library takes more from the heap, one at a time.
static btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    std::uint32_t matrix[32];
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    std::vector<std::unique_ptr<Entry>> entries;  // switched on, each at its slot
    std::vector<std::unique_ptr<Entry>> offList;  // switched off, kept built
    long collections = 0;                         // pair collections so far (one a step)
    std::vector<Pair> pairs;  // in touch after the last step, sorted
    std::vector<Pair> scratch;
    std::vector<Event> events;  // the last step's begin and end reports (kept for its room)
    std::vector<std::string> reported;
    size_t builds = 0;

    Impl() {
        for (auto& m : matrix) m = 0xffffffffu;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        dynamics.setGravity(bt(gravity));
    }
    ~Impl() {
        for (auto& e : entries) unbuild(*e);
        for (auto& e : offList) unbuild(*e);
    }

    // Moves an entry from its list to the end of `to` (swap with the last: no search).
    static void moveEntry(std::vector<std::unique_ptr<Entry>>& from, std::vector<std::unique_ptr<Entry>>& to, Entry& e) {
        std::unique_ptr<Entry> own = std::move(from[e.slot]);
        if (e.slot + 1 != from.size()) {
            from[e.slot] = std::move(from.back());
            from[e.slot]->slot = e.slot;
        }
        from.pop_back();
        e.slot = to.size();
        to.push_back(std::move(own));
    }
    void removeFromWorld(Entry& e) {
        if (!e.object3d || !e.inWorld) return;
        if (e.rigid) dynamics.removeRigidBody(e.rigid);
        else dynamics.removeCollisionObject(e.object3d.get());
        e.inWorld = false;
    }
    // Whether the fields the shape was made from are still the same (a mesh's vertices are
    // not compared: change them with refresh()).
    bool shapeCurrent(const Entry& e) const {
        const Collider& c = *e.raw;
        return c.shape == e.builtShape && c.center == e.builtCenter && c.size == e.builtSize && c.radius == e.builtRadius &&
               c.height == e.builtHeight && c.trigger == e.builtTrigger && e.object->worldScale() == e.builtScale;
    }
    // The body that would move the entry's collider now is the one it was built with.
    bool bodyCurrent(Entry& e) {
        bool own = false;
        Body* b = findBody(e.object, own);
        if (b != e.body.get() || b != e.bodyRaw || own != e.ownBody) return false;
        return !own || b->kinematic == e.kinematic;
    }

    // An entry that cannot be built is tried again at each step, so without the list its message
    // would fill the log.
    void reportOnce(const std::string& message) {
        if (std::find(reported.begin(), reported.end(), message) != reported.end()) return;
        reported.push_back(message);
        log().error(message);
    }

    void unbuild(Entry& e) {
        removeFromWorld(e);
        e.rigid = nullptr;
        e.object3d.reset();
        e.shape.reset();
        e.mesh.reset();
        e.built = false;
    }

    Body* findBody(SceneObject* o, bool& own) {
        own = false;
        for (SceneObject* p = o; p; p = p->parent()) {
            if (Body* b = firstOn<Body>(p); b && b->isRunning()) {
                own = p == o;
                return b;
            }
        }
        return nullptr;
    }

    std::unique_ptr<btCollisionShape> makeShape(Entry& e, bool forDynamic) {
        Collider& c = *e.raw;
        const Vec3 s = e.object->worldScale();
        const Vec3 as(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
        e.centerScaled = c.center * s;
        switch (c.shape) {
            case ShapeKind::Box: {
                Vec3 half = glm::max(c.size * as * 0.5f, Vec3(1e-4f));
                return std::make_unique<btBoxShape>(bt(half));
            }
            case ShapeKind::Sphere:
                return std::make_unique<btSphereShape>(std::max(1e-4f, c.radius * std::max(as.x, maxAbs(as.y, as.z))));
            case ShapeKind::Capsule: {
                const float r = std::max(1e-4f, c.radius * maxAbs(as.x, as.z));
                const float h = std::max(0.0f, c.height * as.y - 2.0f * r);
                return std::make_unique<btCapsuleShape>(r, h);
            }
            case ShapeKind::Mesh: {
                const size_t n = c.vertices.size();
                if (c.triangles.size() < 3 || c.triangles.size() % 3 != 0) {
                    reportOnce("physics: mesh collider on \"" + e.object->path() + "\" has " +
                               std::to_string(c.triangles.size()) + " triangle indices (a non-zero multiple of 3 is needed)");
                    return nullptr;
                }
                for (int i : c.triangles)
                    if (i < 0 || static_cast<size_t>(i) >= n) {
                        reportOnce("physics: mesh collider on \"" + e.object->path() + "\": triangle index " +
                                   std::to_string(i) + " is outside its " + std::to_string(n) + " vertices");
                        return nullptr;
                    }
                if (forDynamic) {
                    // A moving triangle soup has no inside: a moving mesh collides as its convex hull.
                    auto hull = std::make_unique<btConvexHullShape>();
                    for (auto& v : c.vertices) hull->addPoint(bt(v * s), false);
                    hull->recalcLocalAabb();
                    return hull;
                }
                e.mesh = std::make_unique<btTriangleMesh>();
                for (size_t i = 0; i < c.triangles.size(); i += 3)
                    e.mesh->addTriangle(bt(c.vertices[size_t(c.triangles[i])] * s),
                                        bt(c.vertices[size_t(c.triangles[i + 1])] * s),
                                        bt(c.vertices[size_t(c.triangles[i + 2])] * s));
                return std::make_unique<btBvhTriangleMeshShape>(e.mesh.get(), true);
            }
        }
        return nullptr;
    }

    btTransform poseOf(const Entry& e, const Vec3& p, const Quat& q) const {
        // Bullet's origin sits at the collider's centre, so the scaled centre is turned with the
        // object and added. An unrotated object at (0, 5, 0) with centre (0, 1, 0) gives (0, 6,
        // 0); writeBack subtracts the same offset.
        return btTransform(bt(q), bt(p + q * e.centerScaled));
    }

    void addToWorld(Entry& e) {
        const int group = int(1u << e.layer);
        const int mask = int(matrix[e.layer]);
        if (e.rigid) dynamics.addRigidBody(e.rigid, group, mask);
        else dynamics.addCollisionObject(e.object3d.get(), group, mask);
        e.inWorld = true;
    }

    void build(Entry& e) {
        unbuild(e);
        ++builds;
        bool own = false;
        Body* b = findBody(e.object, own);
        e.body = b;
        e.bodyRaw = b;
        e.ownBody = own;
        e.dynamic = own && !b->kinematic;
        e.movedStatic = false;
        e.layer = e.object->layer();
        e.bodyDirty = false;
        const Collider& c = *e.raw;
        e.builtShape = c.shape;
        e.builtCenter = c.center;
        e.builtSize = c.size;
        e.builtRadius = c.radius;
        e.builtHeight = c.height;
        e.builtTrigger = c.trigger;
        e.builtScale = e.object->worldScale();
        e.shape = makeShape(e, e.dynamic);
        if (!e.shape) return;
        e.lastPos = e.object->position();
        e.lastRot = e.object->rotation();
        const btTransform pose = poseOf(e, e.lastPos, e.lastRot);
        if (own) {
            float mass = b->mass;
            if (e.dynamic && !(mass > 0.0f)) {
                reportOnce("physics: body on \"" + e.object->path() + "\" has mass " + std::to_string(mass) +
                           "; a moving body needs a mass above 0 (1 is used)");
                mass = 1.0f;
            }
            btVector3 inertia(0, 0, 0);
            if (e.dynamic && !b->lockRotation) e.shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(e.dynamic ? mass : 0.0f, nullptr, e.shape.get(), inertia);
            info.m_startWorldTransform = pose;
            auto rb = std::make_unique<btRigidBody>(info);
            e.rigid = rb.get();
            e.object3d = std::move(rb);
            if (!e.dynamic) {
                e.rigid->setCollisionFlags(e.rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                e.rigid->setActivationState(DISABLE_DEACTIVATION);
            }
            e.rigid->setSleepingThresholds(0.05f, 0.05f);
            applySettings(e, *b, true);
        } else {
            auto co = std::make_unique<btCollisionObject>();
            co->setCollisionShape(e.shape.get());
            co->setWorldTransform(pose);
            if (b) {
                // A part of a body on a descendant: follows the body's object, kinematically.
                co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                co->setActivationState(DISABLE_DEACTIVATION);
            }
            e.object3d = std::move(co);
        }
        if (e.raw->trigger)
            e.object3d->setCollisionFlags(e.object3d->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        e.object3d->setUserPointer(&e);
        addToWorld(e);
        e.built = true;
    }

    void applySettings(Entry& e, Body& b, bool force) {
        // What the body was built with, so that the next steps see no change (a kinematic body
        // that missed this was built again every step).
        e.mass = b.mass;
        e.kinematic = b.kinematic;
        if (!e.rigid || !e.dynamic) return;
        if (force || b.gravity != e.gravity) {
            e.gravity = b.gravity;
            e.rigid->setFlags(e.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            e.rigid->setGravity(b.gravity ? bt(gravity) : btVector3(0, 0, 0));
            e.rigid->activate(true);
        }
        if (force || b.lockRotation != e.lockRotation) {
            e.lockRotation = b.lockRotation;
            e.rigid->setAngularFactor(b.lockRotation ? 0.0f : 1.0f);
            if (b.lockRotation) e.rigid->setAngularVelocity(btVector3(0, 0, 0));
        }
        if (force || b.drag != e.drag) {
            e.drag = b.drag;
            e.rigid->setDamping(std::clamp(b.drag, 0.0f, 1.0f), 0.0f);
        }
    }

    Entry* entryOfBody(const Body* b) const {
        if (!b || !b->object()) return nullptr;
        for (size_t i = 0; i < b->object()->componentCount(); ++i)
            if (auto* c = exactly<Collider>(b->object()->componentAt(i)); c && c->entry_ && !c->entry_->off && c->entry_->rigid)
                return c->entry_;
        return nullptr;
    }

    // Before a step: build what is new, follow code's moves, pass on forces. Before a query
    // (`forQuery`): the same but the forces, with the bounds of moved colliders brought up to
    // date at once (a step does that for all of them).
    void sync(bool forQuery = false) {
        // Entries, their objects and their bodies lie apart in memory: each is fetched a few
        // entries ahead, the entry first and what it points at once the entry is there.
        constexpr size_t kEntryAhead = 8, kTargetsAhead = 4;
        const size_t n = entries.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + kEntryAhead < n) __builtin_prefetch(entries[i + kEntryAhead].get());
            if (i + kTargetsAhead < n) {
                const Entry& f = *entries[i + kTargetsAhead];
                __builtin_prefetch(f.object);
                __builtin_prefetch(f.bodyRaw);
                if (f.object3d) __builtin_prefetch(reinterpret_cast<const char*>(f.object3d.get()) + 64, 1);
            }
            Entry& e = *entries[i];
            if (!e.built) {
                build(e);
                if (!e.built) continue;
            }
            // A body that stops running (switched off, destroyed, its object switched off) marks
            // the colliders it moves dirty, so that a clean entry's body is the running one it
            // was built with.
            if (e.bodyDirty) {
                e.bodyDirty = false;
                if (!bodyCurrent(e)) {
                    build(e);
                    if (!e.built) continue;
                }
            }
            Body* b = e.bodyRaw;
            if (e.ownBody && b && (b->kinematic != e.kinematic || (e.dynamic && b->mass != e.mass))) {
                build(e);
                if (!e.built) continue;
            }
            const int layer = e.object->layer();
            if (layer != e.layer) {
                dynamics.removeCollisionObject(e.object3d.get());
                e.layer = layer;
                addToWorld(e);
            }
            const Vec3 p = e.object->position();
            const Quat q = e.object->rotation();
            if (p != e.lastPos || q != e.lastRot) {
                const btTransform pose = poseOf(e, p, q);
                e.object3d->setWorldTransform(pose);
                e.object3d->setInterpolationWorldTransform(pose);
                if (!b && !e.movedStatic) {
                    // A fixed collider that code moves (a platform) becomes kinematic.
                    e.movedStatic = true;
                    e.object3d->setCollisionFlags(e.object3d->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                    e.object3d->setActivationState(DISABLE_DEACTIVATION);
                }
                if (e.rigid) e.rigid->activate(true);
                if (forQuery) dynamics.updateSingleAabb(e.object3d.get());
                e.lastPos = p;
                e.lastRot = q;
            }
            if (e.dynamic && b && !forQuery) {
                applySettings(e, *b, false);
                if (b->hasPendingVelocity_) {
                    e.rigid->setLinearVelocity(bt(b->pendingVelocity_));
                    b->hasPendingVelocity_ = false;
                    e.rigid->activate(true);
                }
                if (b->pendingForce_ != Vec3(0.0f)) {
                    e.rigid->applyCentralForce(bt(b->pendingForce_));
                    b->pendingForce_ = Vec3(0.0f);
                    e.rigid->activate(true);
                }
                if (b->pendingImpulse_ != Vec3(0.0f)) {
                    e.rigid->applyCentralImpulse(bt(b->pendingImpulse_));
                    b->pendingImpulse_ = Vec3(0.0f);
                    e.rigid->activate(true);
                }
            }
        }
    }

    // After a step: awake dynamic bodies write their poses back.
    void writeBack() {
        for (auto& ep : entries) {
            Entry& e = *ep;
            if (!e.built || !e.dynamic || !e.rigid->isActive()) continue;
            const btTransform& t = e.rigid->getWorldTransform();
            const Quat q = e.lockRotation ? e.lastRot : quat(t.getRotation());
            const Vec3 p = vec(t.getOrigin()) - q * e.centerScaled;
            e.object->setPosition(p);
            if (!e.lockRotation) e.object->setRotation(q);
            // What the object reads back (parents may round), so that only code's moves teleport.
            e.lastPos = e.object->position();
            e.lastRot = e.object->rotation();
        }
    }

    // A manifold keeps its points from step to step and drops one only when the two sides move
    // apart along its normal; a collider passing through a trigger moves along the entry
    // normal, so the entry point would stay "inside" until the broadphase drops the pair,
    // steps later. Trigger pairs have no response to keep steady: their points are found
    // afresh each step, and a pair is in touch exactly while the shapes overlap.
    void forgetTriggerPoints() {
        constexpr int noResponse = btCollisionObject::CF_NO_CONTACT_RESPONSE;
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if ((m->getBody0()->getCollisionFlags() | m->getBody1()->getCollisionFlags()) & noResponse) m->clearManifold();
        }
    }

    std::vector<Hit> overlap(btCollisionShape& shape, const btTransform& pose, QueryFilter which);

    void collectPairs() {
        scratch.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            if (points == 0) continue;
            auto* ea = static_cast<Entry*>(m->getBody0()->getUserPointer());
            auto* eb = static_cast<Entry*>(m->getBody1()->getUserPointer());
            if (!ea || !eb) continue;
            const bool trig = ea->raw->trigger || eb->raw->trigger;
            // Bullet makes contact points slightly before two surfaces meet, and for solid
            // colliders that already counts as touching. A trigger needs a point at distance 0 or
            // less, so that it reports a real overlap.
            bool touching = !trig;
            if (trig)
                for (int k = 0; k < points && !touching; ++k) touching = m->getContactPoint(k).getDistance() <= 0.0f;
            if (!touching) continue;
            Pair p{ea->collider, eb->collider, trig};
            // Bullet may name the two sides in either order. With the lower handle first, a pair
            // compares equal from step to step instead of seeming to end and begin again.
            if (p.b.handle() < p.a.handle()) std::swap(p.a, p.b);
            scratch.push_back(std::move(p));
        }
        std::sort(scratch.begin(), scratch.end());
        scratch.erase(std::unique(scratch.begin(), scratch.end(), [](const Pair& x, const Pair& y) { return x.sameAs(y); }),
                      scratch.end());
    }
};

// ---- queries ----------------------------------------------------------------------------------

namespace {

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool accepts(const btCollisionObject* o, const QueryFilter& f) {
    const auto* e = static_cast<const Entry*>(o->getUserPointer());
    if (!e || !e->built || !e->raw) return false;
    if (e->raw->trigger && !f.triggers) return false;
    return (f.layers >> e->layer) & 1u;
}

Hit hitOf(const btCollisionObject* o, const btVector3& point, const btVector3& normal, float distance) {
    const auto* e = static_cast<const Entry*>(o->getUserPointer());
    const btScalar len = normal.length();
    return Hit{e->collider, Ref<SceneObject>(e->object), vec(point), len > 0 ? vec(normal / len) : Vec3(0.0f), distance};
}

struct NearestRay : btCollisionWorld::ClosestRayResultCallback {
    QueryFilter filter;
    NearestRay(const btVector3& from, const btVector3& to, QueryFilter f) : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }
};

struct EveryRay : btCollisionWorld::AllHitsRayResultCallback {
    QueryFilter filter;
    EveryRay(const btVector3& from, const btVector3& to, QueryFilter f) : AllHitsRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }
};

// The deepest point of each collider that overlaps the query object.
struct Overlaps : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* query = nullptr;
    std::vector<std::pair<const btCollisionObject*, Hit>> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        const float depth = -cp.getDistance();
        if (depth < 0.0f) return 0;
        // The library may report the pair either way round: take the collider's side.
        const bool queryIsA = a->getCollisionObject() == query;
        const btCollisionObject* other = queryIsA ? b->getCollisionObject() : a->getCollisionObject();
        const btVector3 point = queryIsA ? cp.m_positionWorldOnB : cp.m_positionWorldOnA;
        const btVector3 normal = queryIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        for (auto& [o, hit] : found)
            if (o == other) {
                if (depth > hit.distance) hit = hitOf(other, point, normal, depth);
                return 0;
            }
        found.emplace_back(other, hitOf(other, point, normal, depth));
        return 0;
    }
};

}  // namespace

// A ray's end, or nothing (with a log line) when the ray is not one.
static std::optional<btVector3> rayEnd(const Vec3& origin, const Vec3& direction, float maxDistance,
                                       const std::function<void(const std::string&)>& report) {
    if (!finite(origin) || !finite(direction) || !std::isfinite(maxDistance) || glm::length(direction) == 0.0f) {
        report("physics: a ray cast needs a finite origin and a finite, non-zero direction");
        return std::nullopt;
    }
    if (!(maxDistance > 0.0f)) return std::nullopt;
    return bt(origin + glm::normalize(direction) * maxDistance);
}

std::optional<Hit> PhysicsWorld::rayCast(Vec3 origin, Vec3 direction, float maxDistance, QueryFilter filter) {
    const auto end = rayEnd(origin, direction, maxDistance, [&](const std::string& m) { impl_->reportOnce(m); });
    if (!end) return std::nullopt;
    impl_->sync(true);
    NearestRay ray(bt(origin), *end, filter);
    impl_->dynamics.rayTest(bt(origin), *end, ray);
    if (!ray.hasHit()) return std::nullopt;
    return hitOf(ray.m_collisionObject, ray.m_hitPointWorld, ray.m_hitNormalWorld, ray.m_closestHitFraction * maxDistance);
}

std::vector<Hit> PhysicsWorld::rayCastAll(Vec3 origin, Vec3 direction, float maxDistance, QueryFilter filter) {
    std::vector<Hit> hits;
    const auto end = rayEnd(origin, direction, maxDistance, [&](const std::string& m) { impl_->reportOnce(m); });
    if (!end) return hits;
    impl_->sync(true);
    EveryRay ray(bt(origin), *end, filter);
    impl_->dynamics.rayTest(bt(origin), *end, ray);
    // A mesh may be met on several triangles: keep each collider's nearest.
    std::vector<const btCollisionObject*> owners;
    for (int i = 0; i < ray.m_collisionObjects.size(); ++i) {
        const btCollisionObject* o = ray.m_collisionObjects[i];
        const float d = ray.m_hitFractions[i] * maxDistance;
        const auto at = std::find(owners.begin(), owners.end(), o);
        if (at != owners.end()) {
            Hit& h = hits[size_t(at - owners.begin())];
            if (d < h.distance) h = hitOf(o, ray.m_hitPointWorld[i], ray.m_hitNormalWorld[i], d);
            continue;
        }
        owners.push_back(o);
        hits.push_back(hitOf(o, ray.m_hitPointWorld[i], ray.m_hitNormalWorld[i], d));
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
    return hits;
}

std::vector<Hit> PhysicsWorld::Impl::overlap(btCollisionShape& shape, const btTransform& pose, QueryFilter which) {
    sync(true);
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(pose);
    Overlaps result;
    result.filter = which;
    result.query = &probe;
    dynamics.contactTest(&probe, result);
    std::vector<Hit> hits;
    hits.reserve(result.found.size());
    for (auto& f : result.found) hits.push_back(std::move(f.second));
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.distance > b.distance; });
    return hits;
}

std::vector<Hit> PhysicsWorld::overlapSphere(Vec3 center, float radius, QueryFilter filter) {
    if (!finite(center) || !std::isfinite(radius) || radius < 0.0f) {
        impl_->reportOnce("physics: an overlap sphere needs a finite centre and a finite radius of 0 or more");
        return {};
    }
    btSphereShape sphere(radius);
    return impl_->overlap(sphere, btTransform(btQuaternion::getIdentity(), bt(center)), filter);
}

std::vector<Hit> PhysicsWorld::overlapBox(Vec3 center, Vec3 halfSize, Quat rotation, QueryFilter filter) {
    const float len = glm::length(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w));
    if (!finite(center) || !finite(halfSize) || halfSize.x < 0 || halfSize.y < 0 || halfSize.z < 0 || !std::isfinite(len) ||
        len == 0.0f) {
        impl_->reportOnce("physics: an overlap box needs a finite centre, half sizes of 0 or more and a rotation");
        return {};
    }
    btBoxShape box(bt(halfSize));
    // The library rounds a box's edges by its margin: keep that below the smallest half size.
    box.setMargin(std::min(box.getMargin(), std::max(1e-4f, std::min({halfSize.x, halfSize.y, halfSize.z}))));
    return impl_->overlap(box, btTransform(bt(glm::normalize(rotation)), bt(center)), filter);
}

// ---- PhysicsWorld ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>()), world_(world) { world_.addModule(this); }

PhysicsWorld::~PhysicsWorld() {
    world_.removeModule(this);
    for (auto* list : {&impl_->entries, &impl_->offList})
        for (auto& e : *list)
            if (Collider* c = e->collider.get()) c->entry_ = nullptr;
}

PhysicsWorld* PhysicsWorld::of(const World& world) { return world.module<PhysicsWorld>(); }

void PhysicsWorld::setGravity(Vec3 g) {
    impl_->gravity = g;
    impl_->dynamics.setGravity(bt(g));
    // The rigid bodies shut out the world's gravity by a flag, so those that want gravity are
    // given the new value one by one, and woken in case they were resting.
    for (auto& e : impl_->entries)
        if (e->built && e->dynamic && e->gravity) {
            e->rigid->setGravity(bt(g));
            e->rigid->activate(true);
        }
}
Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setLayersTouch(int a, int b, bool touch) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    // Both rows are changed to keep the matrix symmetric: parting layers 3 and 5 clears bit 5 of
    // row 3 and bit 3 of row 5.
    auto set = [&](int x, int y) {
        if (touch) impl_->matrix[x] |= 1u << y;
        else impl_->matrix[x] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
    // Masks are taken when an object joins the broadphase: rejoin every collider.
    for (auto& e : impl_->entries)
        if (e->built) {
            impl_->dynamics.removeCollisionObject(e->object3d.get());
            impl_->addToWorld(*e);
        }
}
bool PhysicsWorld::layersTouch(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (impl_->matrix[a] >> b) & 1u;
}

size_t PhysicsWorld::colliderCount() const { return impl_->entries.size(); }
size_t PhysicsWorld::pairCount() const { return impl_->pairs.size(); }
size_t PhysicsWorld::buildCount() const { return impl_->builds; }

void PhysicsWorld::add(Collider* c) {
    if (Entry* e = c->entry_) {
        if (!e->off) return;
        // Switched on again: back into the world as it was built (code's moves while it was
        // off teleport it at the next step, as any move does).
        e->off = false;
        impl_->moveEntry(impl_->offList, impl_->entries, *e);
        e->bodyDirty = true;
        if (e->built && !impl_->shapeCurrent(*e)) e->built = false;
        if (e->built) {
            e->layer = e->object->layer();
            if (e->rigid && e->dynamic) {
                // A dynamic body comes back at rest, as a new one would.
                e->rigid->setLinearVelocity(btVector3(0, 0, 0));
                e->rigid->setAngularVelocity(btVector3(0, 0, 0));
                e->rigid->clearForces();
                e->rigid->activate(true);
            }
            impl_->addToWorld(*e);
        }
        return;
    }
    auto e = std::make_unique<Entry>();
    e->owner = this;
    e->collider = c;
    e->raw = c;
    e->object = c->object();
    c->entry_ = e.get();
    e->slot = impl_->entries.size();
    impl_->entries.push_back(std::move(e));
}

void PhysicsWorld::remove(Collider* c) {
    Entry* e = c->entry_;
    if (!e || e->off) return;
    impl_->removeFromWorld(*e);
    e->off = true;
    e->offSince = impl_->collections;
    impl_->moveEntry(impl_->entries, impl_->offList, *e);
}

void PhysicsWorld::forget(Collider* c) {
    Entry* e = c->entry_;
    if (!e) return;
    c->entry_ = nullptr;
    impl_->unbuild(*e);
    e->offSince = impl_->collections;
    auto& list = e->off ? impl_->offList : impl_->entries;
    std::vector<std::unique_ptr<Entry>> gone;
    impl_->moveEntry(list, gone, *e);
}

void PhysicsWorld::bodyChanged(SceneObject* object) {
    // Colliders on the object and below it look for their body again at the next step and are
    // built again only when it is another one (a body switched off and on with its collider is
    // the same body). A descendant with a running body of its own keeps it.
    auto mark = [](auto& self, SceneObject* o, bool top) -> void {
        if (!top)
            if (Body* b = firstOn<Body>(o); b && b->isRunning()) return;
        for (size_t i = 0; i < o->componentCount(); ++i)
            if (auto* c = exactly<Collider>(o->componentAt(i)); c && c->entry_) c->entry_->bodyDirty = true;
        for (size_t i = 0; i < o->childCount(); ++i)
            if (SceneObject* child = o->child(i)) self(self, child, false);
    };
    mark(mark, object, true);
}

Vec3 PhysicsWorld::velocityOf(const Body* body) const {
    Entry* e = impl_->entryOfBody(body);
    return e && e->dynamic ? vec(e->rigid->getLinearVelocity()) : Vec3(0.0f);
}

void PhysicsWorld::setVelocityOf(Body* body, Vec3 v) {
    body->pendingVelocity_ = v;
    body->hasPendingVelocity_ = true;
}

void PhysicsWorld::onStep(float seconds) {
    impl_->sync();
    impl_->forgetTriggerPoints();
    // One solver step of exactly the fixed step's length (no sub-stepping of our own).
    impl_->dynamics.stepSimulation(seconds, 0, seconds);
    impl_->writeBack();
}

void PhysicsWorld::onAfterStep() {
    impl_->collectPairs();
    std::vector<Pair>& now = impl_->scratch;
    std::vector<Pair>& before = impl_->pairs;
    // Kept from step to step, so that a steady state of reports allocates nothing.
    std::vector<Event> events;
    events.swap(impl_->events);
    events.clear();
    struct GiveBack {
        std::vector<Event>& from;
        std::vector<Event>& to;
        ~GiveBack() { to.swap(from); }
    } giveBack{events, impl_->events};
    size_t i = 0, j = 0;
    while (i < now.size() || j < before.size()) {
        if (j == before.size() || (i < now.size() && now[i] < before[j])) {
            events.push_back({now[i++], true});
        } else if (i == now.size() || before[j] < now[i]) {
            events.push_back({before[j++], false});
        } else {
            ++i;
            ++j;
        }
    }
    std::swap(impl_->pairs, impl_->scratch);
    const long collection = ++impl_->collections;
    if (events.empty()) return;

    auto deliver = [&](Collider* self, Collider* other, bool trigger, bool begin) {
        SceneObject* o = other->object();
        Contact contact{Ref<Collider>(other), Ref<SceneObject>(o), o->tag(), o->name(), o->layer(), trigger};
        auto reach = [&](SceneObject* target) {
            for (size_t k = 0; k < target->componentCount(); ++k) {
                Component* comp = target->componentAt(k);
                if (!(comp->hookMask() & kHookContacts)) continue;
                auto* listener = dynamic_cast<ContactListener*>(comp);
                if (!listener || comp->isDestroyed() || !comp->isRunning()) continue;
                Ref<Component> keep(comp);
                const char* hook = trigger ? (begin ? "onOverlapBegin" : "onOverlapEnd")
                                           : (begin ? "onContactBegin" : "onContactEnd");
                world_.guarded(comp, hook, [&] {
                    if (trigger) begin ? listener->onOverlapBegin(contact) : listener->onOverlapEnd(contact);
                    else begin ? listener->onContactBegin(contact) : listener->onContactEnd(contact);
                });
                if (!keep) return;
            }
        };
        SceneObject* own = self->object();
        reach(own);
        // A collider on a descendant of a body also reports to the body's object.
        for (SceneObject* p = own->parent(); p; p = p->parent())
            if (Body* b = firstOn<Body>(p); b && b->isRunning()) {
                reach(p);
                break;
            }
    };
    for (auto& ev : events) {
        Collider* a = ev.pair.a.get();
        Collider* b = ev.pair.b.get();
        // A side that is gone (switched off, destroyed) ends its pairs without reports, even when
        // it is on again by now: a pair it had before it went off is not reported as ended.
        if (!a || !b || !a->entry_ || !b->entry_ || a->entry_->off || b->entry_->off) continue;
        if (!ev.begin && (a->entry_->offSince >= collection - 1 || b->entry_->offSince >= collection - 1)) continue;
        deliver(a, b, ev.pair.trigger, ev.begin);
        a = ev.pair.a.get();
        b = ev.pair.b.get();
        if (!a || !b) continue;
        deliver(b, a, ev.pair.trigger, ev.begin);
    }
}

// ---- components -------------------------------------------------------------------------------

Collider::~Collider() {
    if (entry_) entry_->owner->forget(this);
}

void Collider::onEnabled() {
    PhysicsWorld* pw = world().module<PhysicsWorld>();
    if (!pw) {
        static bool said = false;
        if (!said) log().error("physics: collider on \"" + object()->path() + "\" in a world without a physics module");
        said = true;
        return;
    }
    pw->add(this);
}

void Collider::onDisabled() {
    if (entry_) entry_->owner->remove(this);
}

// Only marks the entry, so several changes with a call after each still cost a single rebuild at
// the next step.
void Collider::refresh() {
    if (entry_) entry_->built = false;
}

void Collider::bind(ClassBuilder<Collider>& c) {
    c.field("shape", &Collider::shape);
    c.field("center", &Collider::center);
    c.field("size", &Collider::size);
    c.field("radius", &Collider::radius);
    c.field("height", &Collider::height);
    c.field("trigger", &Collider::trigger);
    c.field("vertices", &Collider::vertices);
    c.field("triangles", &Collider::triangles);
    c.method("refresh", &Collider::refresh);
}

Body::~Body() = default;

void Body::onEnabled() {
    if (PhysicsWorld* pw = world().module<PhysicsWorld>()) pw->bodyChanged(object());
}
void Body::onDisabled() {
    if (PhysicsWorld* pw = world().module<PhysicsWorld>()) pw->bodyChanged(object());
}

// Forces and impulses add up until sync hands them over: two calls with (0, 10, 0) before a step
// act as (0, 20, 0).
void Body::applyForce(Vec3 force) { pendingForce_ += force; }
void Body::applyImpulse(Vec3 impulse) { pendingImpulse_ += impulse; }

Vec3 Body::velocity() const {
    if (hasPendingVelocity_) return pendingVelocity_;
    PhysicsWorld* pw = object() ? world().module<PhysicsWorld>() : nullptr;
    return pw ? pw->velocityOf(this) : Vec3(0.0f);
}

void Body::setVelocity(Vec3 v) {
    // Velocities do not add up: the last one set before the step wins.
    pendingVelocity_ = v;
    hasPendingVelocity_ = true;
}

void Body::bind(ClassBuilder<Body>& c) {
    c.field("mass", &Body::mass);
    c.field("gravity", &Body::gravity);
    c.field("kinematic", &Body::kinematic);
    c.field("lockRotation", &Body::lockRotation);
    c.field("drag", &Body::drag);
    c.method("applyForce", &Body::applyForce);
    c.method("applyImpulse", &Body::applyImpulse);
    c.method("setGravity", &Body::setGravity);
    c.method("velocity", &Body::velocity);
    c.method("setVelocity", &Body::setVelocity);
}

void registerPhysicsTypes() {
    // The numbers have to agree with the values of ShapeKind, so a change to that enum needs one
    // here too.
    registerEnum<ShapeKind>("ShapeKind", {{"Box", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Mesh", 3}});
    registerComponent<Collider>("Collider");
    registerComponent<Body>("Body");
}

}  // namespace eng
