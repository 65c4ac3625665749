#pragma once
// Physics on a rigid-body library: colliders, trigger volumes, bodies, layers, contact reports,
// ray and overlap queries.
//
//   * A Collider gives its object a shape (box, sphere, capsule, triangle mesh). A trigger
//     collider only reports what overlaps it; a solid one also pushes back.
//   * A Body on the same object makes the collider move under forces and gravity (or, when
//     kinematic, only where code puts it). A collider without a body of its own is fixed in
//     the world; a collider on a descendant of a body's object moves with that body and never
//     touches the body's own colliders.
//   * As with any contact report: a pair is only considered when at least one side belongs to
//     a body, and when the layer matrix lets the two layers touch.
//   * Before each step, every collider whose object code has moved (or re-parented, or whose
//     parent moved) is put there at once (a teleport: velocities are kept). After the step,
//     every awake dynamic body writes its pose back to its object.
//   * After each step, contacts and overlaps are compared with those of the step before; the
//     differences reach every ContactListener component on the objects of both colliders (and
//     on the body's object, for a collider on a descendant) as begin and end reports that carry
//     the other collider. A collider that is switched off or destroyed leaves its pairs without
//     an end report (also when it is switched on again before the next step).
//   * A collider switched off keeps what was built, out of the world: switching it on again (a
//     pooled bullet relaunched) puts it back without a build or an allocation. A dynamic body
//     comes back at rest.
//   * A kinematic body is built once and then only follows its object; changing its kinematic
//     flag builds it again (as does Collider::refresh after a change of shape). A pair with a
//     trigger volume is in touch exactly on the steps where the two shapes overlap, so a
//     bullet crossing a volume reports its entry on the step it first overlaps and its exit
//     on the step it stops overlapping, whatever its speed (a bullet that jumps clean over a
//     volume between two steps reports nothing).
//   * Queries ask the world what is where now: a ray (the nearest hit, or every collider it
//     passes through) or an overlap with a sphere or a box. They see colliders where their
//     objects are at the time of the call (code's moves since the last step included), and a
//     filter picks layers (a mask, bit n for layer n) and whether trigger volumes count (not
//     by default). Each hit carries the collider, its object, a point, a normal and a distance;
//     a collider is hit at most once a query. Results are copies: they stay valid whatever
//     happens to the colliders later (their references then read empty).
//
// Game code uses only this header; the library stays behind it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"
#include "core/World.h"

namespace eng {

class Collider;
class Body;
class PhysicsWorld;

namespace physics_detail {
struct Entry;
}

enum class ShapeKind { Box, Sphere, Capsule, Mesh };

/// The other side of a contact, as it was when the report was made.
struct Contact {
    Ref<Collider> other;
    Ref<SceneObject> object;  // the other collider's object
    std::string tag;
    std::string name;
    int layer = 0;
    bool trigger = false;     // an overlap with a trigger volume (either side)
};

/// Implemented by components that want contact reports (multiple inheritance beside Component).
class ContactListener {
public:
    using ReceivesContacts = void;  // marks the component class (see kHookContacts)
    virtual ~ContactListener() = default;
    /// Two solid colliders started / stopped touching.
    virtual void onContactBegin(const Contact&) {}
    virtual void onContactEnd(const Contact&) {}
    /// A collider entered / left a trigger volume (this one or the other is the trigger).
    virtual void onOverlapBegin(const Contact&) {}
    virtual void onOverlapEnd(const Contact&) {}
};

/// Which colliders a query sees.
struct QueryFilter {
    std::uint32_t layers = ~0u;  // bit n: colliders on layer n
    bool triggers = false;       // trigger volumes too
};

/// One collider a query found; `point` in m, world axes, `normal` of unit length, `distance` in m.
///   ray:     `point` where the ray first meets it, `normal` the surface's there (facing the
///            ray's origin), `distance` along the ray from its origin.
///   overlap: `point` the collider's surface point reaching deepest into the query shape,
///            `normal` the collider's surface normal there (out of the collider), `distance`
///            how deep it reaches in (for a sphere: the radius less the distance from the
///            centre to the collider's nearest surface).
struct Hit {
    Ref<Collider> collider;
    Ref<SceneObject> object;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

class Collider final : public Component {
public:
    ~Collider() override;
    ShapeKind shape = ShapeKind::Box;
    Vec3 center{0.0f};          // m, offset of the shape in the object's own frame (before its scale)
    Vec3 size{1.0f};            // m, box: full extents, times the object's scale
    float radius = 0.5f;        // m, sphere, capsule, times the object's scale
    float height = 2.0f;        // m, capsule: total height along its own Y axis
    bool trigger = false;
    std::vector<Vec3> vertices; // m, mesh: vertices in the object's own frame
    std::vector<int> triangles; // mesh: three vertex indices per triangle

    void onEnabled() override;
    void onDisabled() override;
    /// Builds the shape again from the fields at the next step (after changing them).
    void refresh();

    static void bind(ClassBuilder<Collider>& c);

private:
    friend class PhysicsWorld;
    physics_detail::Entry* entry_ = nullptr;
};

class Body final : public Component {
public:
    ~Body() override;
    float mass = 1.0f;          // kg
    bool gravity = true;        // falls under the world's gravity
    bool kinematic = false;     // moved only by code; pushes dynamic bodies, is never pushed
    bool lockRotation = false;  // contacts never turn it
    float drag = 0.0f;          // linear damping, 0 to 1 (the share of speed lost a second)

    void onEnabled() override;
    void onDisabled() override;

    /// A force in N applied during the next step only (its effect is force / mass x step time
    /// on the velocity).
    void applyForce(Vec3 force);
    /// A change of momentum in N s applied at the next step (impulse / mass on the velocity).
    void applyImpulse(Vec3 impulse);
    void setGravity(bool on) { gravity = on; }
    /// In m/s, world axes.
    Vec3 velocity() const;
    void setVelocity(Vec3 metresPerSecond);

    static void bind(ClassBuilder<Body>& c);

private:
    friend class PhysicsWorld;
    Vec3 pendingForce_{0.0f};
    Vec3 pendingImpulse_{0.0f};
    Vec3 pendingVelocity_{0.0f};
    bool hasPendingVelocity_ = false;
};

/// The physics module of a world: one per world, taking part in its fixed steps. Colliders and
/// bodies find it through their world's modules; nothing about it is process-wide.
class PhysicsWorld : public FrameModule {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The physics module of `world`, or nullptr (the same as world.module<PhysicsWorld>()).
    static PhysicsWorld* of(const World& world);

    void onStep(float seconds) override;
    void onAfterStep() override;

    /// In m/s², world axes ((0, -9.81, 0) at first).
    void setGravity(Vec3 metresPerSecondSquared);
    Vec3 gravity() const;
    /// The layer matrix: whether colliders on layers a and b touch (both ways). All do at first.
    void setLayersTouch(int a, int b, bool touch);
    bool layersTouch(int a, int b) const;

    // --- queries (see the contract above) -------------------------------------------------
    /// The nearest collider that the ray from `origin` (m, world) along `direction` (any length
    /// but 0) meets within `maxDistance` (m). A collider that holds the origin is not met by it.
    std::optional<Hit> rayCast(Vec3 origin, Vec3 direction, float maxDistance, QueryFilter filter = {});
    /// Every collider that the ray meets within `maxDistance` (m), nearest first.
    std::vector<Hit> rayCastAll(Vec3 origin, Vec3 direction, float maxDistance, QueryFilter filter = {});
    /// Every collider that overlaps the sphere (`center` m, world; `radius` m), deepest first.
    std::vector<Hit> overlapSphere(Vec3 center, float radius, QueryFilter filter = {});
    /// Every collider that overlaps the box (`center` m, world; `halfSize` m along its own axes,
    /// turned by `rotation`), deepest first.
    std::vector<Hit> overlapBox(Vec3 center, Vec3 halfSize, Quat rotation = Quat(1, 0, 0, 0), QueryFilter filter = {});

    size_t colliderCount() const;
    /// Contact and overlap pairs in touch after the last step.
    size_t pairCount() const;
    /// How many times a collider's shape and library object have been made, first builds
    /// included: each collider is built once, and again only when it is refreshed, its body
    /// comes or goes, its body's kinematic flag changes or a dynamic body's mass does, or its
    /// shape's fields or its object's scale changed while it was switched off. Switching a
    /// collider (or its object) off and on builds nothing.
    size_t buildCount() const;

    // Used by Collider and Body: a collider switched on (built at the next step, or put back as
    // it was built), switched off (out of the world, kept built) and destroyed.
    void add(Collider* collider);
    void remove(Collider* collider);
    void forget(Collider* collider);
    void bodyChanged(SceneObject* object);
    Vec3 velocityOf(const Body* body) const;             // m/s
    void setVelocityOf(Body* body, Vec3 metresPerSecond);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    World& world_;
};

/// Registers Collider, Body and ShapeKind with reflection.
void registerPhysicsTypes();

}  // namespace eng
