#pragma once
// Particle systems, simulated on the CPU each frame (headless too; nothing here draws).
//
//   * Emission: `rate` particles a second while playing (for `duration` seconds, again and again
//     when `looping`), plus bursts of `count` at a time into each cycle. At most `maxParticles`
//     live at once; emission beyond that is dropped.
//   * Each particle starts at a point of the shape (a cone's base disc, a sphere, a box) around
//     the system's object, moving along the shape's direction at `startSpeed`, with
//     `startLifetime`, `startSize` and the 8-bit `startColor`; gravity (`gravity` x the world's
//     down, 9.81) pulls it. `worldSpace`: particles stay where they were born as the object
//     moves; otherwise they move with the object (positions are kept in its frame).
//   * Trigger module (`trigger`): a list of colliders (slot 0 can be set from code). Each frame
//     every live particle is tested against them (box, sphere and capsule shapes); one that was
//     outside them all and is now inside one has entered, one that was inside and is now
//     outside all has left. When any entered or left, every ParticleListener component on the
//     system's own object gets one onParticleTrigger call that frame; it reads the two lists
//     with triggerParticles() and may write them back with changed start colours.
//   * Collision module (`collision`): each frame each particle's step is cast as a ray against
//     solid colliders; a hit ends the particle and every ParticleListener on the object gets
//     onParticleCollision with the other object (its tag included). A world without physics
//     has no collisions.
//   * A listener call that throws is reported once by the world; the system goes on.
//   * Drawn (where the world has a render scene) as camera-facing quads, one draw call a
//     system: the render list asks it for its quads for each camera. Each quad shows `texture`
//     (an asset path; empty: a soft round dot made in code, `particles::softDot()`), tinted by
//     the particle's colour; `fadeOut` takes its alpha from full at birth to nothing at the end
//     of its life; `additive` adds the quads' light to what is behind them (sparks, glows,
//     trails) instead of blending them over it (water, smoke).
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/FieldTypes.h"
#include "core/Math.h"
#include "render/RenderScene.h"

namespace eng {

class Collider;
class ParticleSystem;

namespace particles_detail {
/// A trigger collider's shape placed in the world, worked out once a frame.
struct PlacedShape {
    int kind = 0;         // ShapeKind
    Vec3 centre{0.0f};
    Quat toLocal{1, 0, 0, 0};
    Vec3 half{0.0f};      // box
    float radius = 0.0f;  // sphere, capsule
    float segment = 0.0f; // capsule: half the length of its axis
};
}  // namespace particles_detail

/// Particle colours are 8-bit RGBA.
using Color32 = Colour8;

struct Particle {
    Vec3 position{0.0f};   // in the world, or in the object's frame when not worldSpace
    Vec3 velocity{0.0f};
    float remaining = 0.0f;     // seconds of life left
    float startLifetime = 0.0f;
    float size = 1.0f;
    Color32 startColor;
    std::uint32_t id = 0;       // unique within the system; the write-back matches on it
};

enum class ParticleShape { Cone, Sphere, Box };
enum class TriggerEvent { Enter, Exit };

/// Implemented (beside Component) by components that want a system's reports.
class ParticleListener {
public:
    virtual ~ParticleListener() = default;
    virtual void onParticleTrigger(ParticleSystem&) {}
    virtual void onParticleCollision(ParticleSystem&, SceneObject& /*other*/) {}
};

class ParticleSystem : public Component, public QuadSource {
public:
    struct Burst {
        float time = 0.0f;
        int count = 0;
    };
    // Emission
    bool playOnStart = true;
    bool looping = true;
    float duration = 5.0f;
    float rate = 10.0f;
    std::vector<Burst> bursts;
    int maxParticles = 1000;
    // Start values
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color32 startColor;
    float gravity = 0.0f;
    bool worldSpace = true;
    // Shape
    ParticleShape shape = ParticleShape::Cone;
    float angle = 25.0f;      // cone: degrees off the object's +Z
    float radius = 1.0f;      // cone base, sphere
    Vec3 boxSize{1.0f};       // box: full extents; particles leave along +Z
    // Modules
    bool trigger = false;
    std::vector<Ref<Collider>> triggerColliders;
    bool collision = false;
    std::uint32_t seed = 1;
    // Look
    std::string texture;   // asset path of each quad's picture; empty: the soft round dot
    bool additive = false;
    bool fadeOut = true;
    // Over each particle's life its colour runs from its start colour to `endColor` (an end
    // colour of alpha 0, the default, keeps the start colour) and its size from its start size to
    // `endSize` times it: a flame that yellows to red and shrinks, spray that spreads.
    Color32 endColor{0, 0, 0, 0};
    float endSize = 1.0f;

    void onStart() override;
    void onFrame() override;
    void onEnabled() override;
    void onDisabled() override;

    /// Drawing: each live particle a quad of its size facing the camera, coloured by its start
    /// colour, all of a system in one mesh (one draw call).
    void writeQuads(const Vec3& right, const Vec3& up, Mesh& out) const override;
    const Component* quadComponent() const override { return this; }
    const TexturePtr* quadTexture() const override;
    bool quadsAdditive() const override { return additive; }

    void play();
    void stop();  // no more emission; live particles finish
    void clear();
    bool isPlaying() const { return playing_; }
    /// Advances by `seconds` now (tests, tools): emission, motion, the modules and their reports.
    void simulate(float seconds);
    void emit(int count);

    size_t particleCount() const { return particles_.size(); }
    int liveCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// World position of a particle.
    Vec3 worldPosition(const Particle& p) const;

    /// Sets trigger collider slot `i` (the list grows to hold it).
    void setTriggerCollider(int i, Collider* c);
    /// The particles that entered or left this frame (copies); returns how many.
    int triggerParticles(TriggerEvent kind, std::vector<Particle>& out) const;
    /// Writes back changed start colours (matched by id) of the particles of that list.
    void setTriggerParticles(TriggerEvent kind, const std::vector<Particle>& list);

    static void bind(ClassBuilder<ParticleSystem>& c);

private:
    bool insideAny(const Vec3& world) const;
    void placeShapes();
    void spawn();
    void report();
    std::vector<Particle> particles_;
    std::vector<particles_detail::PlacedShape> shapes_;  // the trigger colliders, placed this frame
    std::vector<std::uint8_t> inside_;  // per particle: inside a trigger collider last frame
    std::vector<Particle> entered_, left_;
    std::vector<std::pair<Ref<SceneObject>, int>> hits_;  // collision reports of the frame
    float time_ = 0.0f;       // into the current cycle
    float emitCarry_ = 0.0f;  // fractional particles owed
    bool playing_ = false;
    std::uint32_t nextId_ = 1;
    std::uint32_t rng_ = 1;
    float random01();
    mutable TexturePtr picture_;  // `texture` read, for the path in pictureOf_
    mutable std::string pictureOf_;
};

namespace particles {
/// A white dot, opaque at its centre and fading smoothly to clear at its rim (64 x 64, made
/// once a process): the default picture of a particle.
const TexturePtr& softDot();
}  // namespace particles

/// Registers ParticleSystem and its enumerations with reflection.
void registerParticleTypes();

}  // namespace eng
