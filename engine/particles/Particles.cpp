/*
 * Simulates particles on the CPU and writes them as textured quads for the render scene. Each
 * frame simulate() emits new particles, ages and moves the live ones, drops the dead and then
 * reports trigger crossings and collisions to listeners on the same object. particles_ and inside_
 * are parallel arrays, so adding or removing an entry in one must be matched in the other. The
 * event lists cover just the latest simulate() call, and listeners read and recolour them through
 * triggerParticles() and setTriggerParticles(). onStart() must seed the generator before anything
 * is emitted.
 */
#include "particles/Particles.h"

#include <algorithm>
#include <cmath>

#include "core/Reflection.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "physics/Physics.h"
#include "render/Mesh.h"

namespace eng {

namespace {

// The pull at a gravity setting of 1; simulate() multiplies it by the gravity field.
constexpr float kGravity = 9.81f;

using particles_detail::PlacedShape;

// Copies a collider into a world-space shape that inside() can test without going back to the
// scene. Disabled or inactive colliders and mesh shapes are refused, leaving out untouched.
bool place(const Collider& c, PlacedShape& out) {
    const SceneObject* o = c.object();
    if (!o || !c.enabled() || !o->activeInHierarchy() || c.shape == ShapeKind::Mesh) return false;
    const Vec3 scale = o->worldScale();
    const Quat rot = o->rotation();
    out.kind = int(c.shape);
    out.toLocal = glm::inverse(rot);
    out.centre = o->position() + rot * (c.center * scale);
    // abs keeps the half extents positive when the object is mirrored by a negative scale.
    out.half = glm::abs(c.size * scale) * 0.5f;
    // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at scale
    // (1, -3, 2) becomes 1.5.
    if (c.shape == ShapeKind::Sphere) out.radius = c.radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    if (c.shape == ShapeKind::Capsule) {
        out.radius = c.radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
        // Half the length of the capsule's core line, without the round caps. Height 2 and radius
        // 0.5 give 0.5; a capsule shorter than its caps gets 0 and acts as a sphere.
        out.segment = std::max(0.0f, c.height * std::fabs(scale.y) * 0.5f - out.radius);
    }
    return true;
}

// Points on the surface count as inside. A sphere needs no rotation, so it is tested first; a kind
// that is neither sphere nor box is handled as a capsule along local y.
bool inside(const PlacedShape& s, const Vec3& world) {
    const Vec3 d = world - s.centre;
    if (s.kind == int(ShapeKind::Sphere)) return glm::dot(d, d) <= s.radius * s.radius;
    const Vec3 local = s.toLocal * d;
    if (s.kind == int(ShapeKind::Box))
        return std::fabs(local.x) <= s.half.x && std::fabs(local.y) <= s.half.y && std::fabs(local.z) <= s.half.z;
    // Subtracts the nearest point of the core line. With a segment of 0.5, a local y of 0.8 leaves
    // 0.3 and a y of 0.2 leaves 0, so only the sideways distance counts there.
    const Vec3 off = local - Vec3(0.0f, std::clamp(local.y, -s.segment, s.segment), 0.0f);
    return glm::dot(off, off) <= s.radius * s.radius;
}

}  // namespace

float ParticleSystem::random01() {
    // xorshift32: cheap, and the same sequence for the same seed.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // 24 bits fit a float exactly; both 0 and 1 can come out.
    return float(rng_ & 0xffffff) / float(0xffffff);
}

void ParticleSystem::onStart() {
    // Xorshift never leaves zero, so a seed of 0 is replaced by 1. This comes before play(), which
    // may emit at once.
    rng_ = seed ? seed : 1;
    if (playOnStart) play();
}

void ParticleSystem::onFrame() { simulate(time::delta()); }

// The system is in the render scene only while enabled; a world without a RenderScene still
// simulates.
void ParticleSystem::onEnabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->add(static_cast<QuadSource*>(this));
}

void ParticleSystem::onDisabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->remove(static_cast<QuadSource*>(this));
}

// Appends four corners and two triangles per particle, spanned by the given right and up vectors.
void ParticleSystem::writeQuads(const Vec3& right, const Vec3& up, Mesh& out) const {
    const size_t n = particles_.size();
    out.positions.reserve(n * 4);
    out.uvs.reserve(n * 4);
    out.colors.reserve(n * 4);
    out.indices.reserve(n * 6);
    const Mat4 toWorld = worldSpace ? Mat4(1.0f) : object()->localToWorld();
    for (const Particle& p : particles_) {
        // Only the centre goes through the object's matrix, so the object's scale moves local
        // particles apart but does not enlarge their quads.
        const Vec3 c = worldSpace ? p.position : Vec3(toWorld * Vec4(p.position, 1.0f));
        // Share of life left, from 1 at birth down to 0; a lifetime of zero or less counts as 1.
        const float left = p.startLifetime > 0.0f ? std::clamp(p.remaining / p.startLifetime, 0.0f, 1.0f) : 1.0f;
        // endSize is a factor on the start size. Size 2 with endSize 0.5 and a quarter of life
        // left gives 2 * (1 - 0.5 * 0.75) = 1.25.
        const float size = p.size * (1.0f + (endSize - 1.0f) * (1.0f - left));
        const Vec3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        Vec4 colour = Vec4(p.startColor.r, p.startColor.g, p.startColor.b, p.startColor.a) / 255.0f;
        // An end colour with zero alpha switches the blend off; fadeOut then lowers the alpha on
        // top of whatever the blend gave.
        if (endColor.a > 0) colour = glm::mix(colour, endColor.toVec4(), 1.0f - left);
        if (fadeOut) colour.a *= left;
        // Indices count from what the mesh already holds, so earlier quads stay valid.
        const auto base = std::uint32_t(out.positions.size());
        out.positions.push_back(c - r - u);
        out.positions.push_back(c + r - u);
        out.positions.push_back(c + r + u);
        out.positions.push_back(c - r + u);
        out.uvs.insert(out.uvs.end(), {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)});
        out.colors.insert(out.colors.end(), 4, colour);
        out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

const TexturePtr* ParticleSystem::quadTexture() const {
    if (texture.empty()) return &particles::softDot();
    // The path is remembered even when loading fails, so the lookup runs once per change of path
    // and not each frame; the soft dot stands in meanwhile.
    if (pictureOf_ != texture) {
        pictureOf_ = texture;
        picture_ = textures::byPath(texture);  // a bad path is reported once by the cache
    }
    return picture_ ? &picture_ : &particles::softDot();
}

namespace particles {
const TexturePtr& softDot() {
    // Built on the first call and shared by every system that falls back to it.
    static const TexturePtr dot = [] {
        constexpr int n = 64;
        // Starts as opaque white; the loop rewrites alpha alone, so particle colours tint the dot
        // freely.
        std::vector<std::uint8_t> px(size_t(n) * n * 4, 255);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distance from the centre, 1 at the rim; alpha (1 - r^2)^2, clear past the rim.
                const float dx = (float(x) + 0.5f) / n * 2.0f - 1.0f, dy = (float(y) + 0.5f) / n * 2.0f - 1.0f;
                // k is 1 - r^2. At r^2 = 0.5 the alpha is 255 * 0.25, rounded to 64.
                const float k = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
                px[(size_t(y) * n + x) * 4 + 3] = std::uint8_t(std::lround(255.0f * k * k));
            }
        auto t = std::make_shared<Texture2D>();
        t->setPixels(n, n, std::move(px));
        t->name = "soft dot";
        t->wrap = TextureWrap::Clamp;
        return t;
    }();
    return dot;
}
}  // namespace particles

void ParticleSystem::play() {
    // Only a stopped system restarts its clock. Bursts at time zero are fired here because
    // simulate() takes bursts strictly later than the previous time and would miss them.
    if (!playing_) {
        time_ = 0.0f;
        emitCarry_ = 0.0f;
        for (const Burst& b : bursts)
            if (b.time <= 0.0f) emit(b.count);
    }
    playing_ = true;
}

// Ends emission only; live particles go on moving and ageing until they expire.
void ParticleSystem::stop() { playing_ = false; }

void ParticleSystem::clear() {
    particles_.clear();
    inside_.clear();
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
    return worldSpace ? p.position : object()->transformPoint(p.position);
}

void ParticleSystem::spawn() {
    // At the limit new particles are dropped silently, and emit() does not make up for them later.
    if (int(particles_.size()) >= maxParticles) return;
    Particle p;
    Vec3 at(0.0f), dir(0.0f, 0.0f, 1.0f);
    switch (shape) {
        case ParticleShape::Cone: {
            const float a = random01() * 6.2831853f;
            // The square root spreads points evenly over the disc; a plain random radius would
            // crowd the centre.
            const float r = std::sqrt(random01());
            at = Vec3(std::cos(a) * r * radius, std::sin(a) * r * radius, 0.0f);
            // The clamp keeps the tangent finite. Directions lean out with distance from the axis:
            // at angle 45 a particle on the rim leaves at 45 degrees, one in the centre straight
            // along z.
            const float spread = std::tan(glm::radians(std::clamp(angle, 0.0f, 89.0f)));
            dir = glm::normalize(Vec3(std::cos(a) * r * spread, std::sin(a) * r * spread, 1.0f));
            break;
        }
        case ParticleShape::Sphere: {
            // Even z and an even angle give directions spread evenly over the sphere; choosing two
            // angles evenly would bunch them at the poles.
            const float z = random01() * 2.0f - 1.0f;
            const float a = random01() * 6.2831853f;
            const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
            dir = Vec3(std::cos(a) * s, std::sin(a) * s, z);
            // The cube root fills the volume evenly, as the square root does for the cone's disc.
            at = dir * (radius * std::cbrt(random01()));
            break;
        }
        case ParticleShape::Box:
            // Centred on the object; dir keeps its default, so box particles all leave along z.
            at = (Vec3(random01(), random01(), random01()) - 0.5f) * boxSize;
            break;
    }
    // World-space particles take the object's transform once, at birth, and do not follow it
    // later; local ones are converted whenever a world position is needed.
    if (worldSpace) {
        p.position = object()->transformPoint(at);
        p.velocity = object()->transformDirection(dir) * startSpeed;
    } else {
        p.position = at;
        p.velocity = dir * startSpeed;
    }
    p.remaining = p.startLifetime = startLifetime;
    p.size = startSize;
    p.startColor = startColor;
    // Ids must keep growing in array order, since setTriggerParticles() searches by them.
    p.id = nextId_++;
    particles_.push_back(p);
    // Particles can be emitted by play() or emit() before simulate() has placed the shapes. The
    // starting state is recorded so that one born inside a trigger is not reported as entering it.
    if (trigger && shapes_.empty()) placeShapes();
    inside_.push_back(trigger ? std::uint8_t(insideAny(worldPosition(p))) : std::uint8_t(0));
}

void ParticleSystem::emit(int count) {
    for (int i = 0; i < count; ++i) spawn();
}

// Rebuilt on each simulate() with triggers on, so moving colliders are tested where they are now.
// Empty slots and colliders refused by place() are left out.
void ParticleSystem::placeShapes() {
    shapes_.clear();
    for (const Ref<Collider>& r : triggerColliders)
        if (const Collider* c = r.get()) {
            PlacedShape s;
            if (place(*c, s)) shapes_.push_back(s);
        }
}

bool ParticleSystem::insideAny(const Vec3& world) const {
    for (const PlacedShape& s : shapes_)
        if (inside(s, world)) return true;
    return false;
}

void ParticleSystem::simulate(float dt) {
    if (!object()) return;
    // Events from the previous step go first, so listeners never see them twice.
    entered_.clear();
    left_.clear();
    hits_.clear();
    if (trigger) placeShapes();
    // Emission.
    if (playing_ && dt > 0.0f) {
        const float before = time_;
        time_ += dt;
        // The range leaves out its start and includes its end, so neighbouring steps do not both
        // fire a burst. One at 1.0 fires in the step from 0.9 to 1.1 and not in the next.
        for (const Burst& b : bursts)
            if (b.time > before && b.time <= time_) emit(b.count);
        // The fraction is carried over so that low rates still emit. Rate 10 and dt 0.25 make 2.5:
        // two particles now, 0.5 kept for the next step.
        emitCarry_ += rate * dt;
        const int n = int(emitCarry_);
        emitCarry_ -= float(n);
        emit(n);
        if (time_ >= duration) {
            if (looping) {
                // Wraps the clock and fires the bursts already passed in the new round: with
                // duration 5, a time of 5.1 becomes 0.1. The lower bound on duration keeps fmod
                // from dividing by zero.
                time_ = std::fmod(time_, std::max(duration, 1e-3f));
                for (const Burst& b : bursts)
                    if (b.time <= time_) emit(b.count);
            } else {
                playing_ = false;
            }
        }
    }
    // Motion, age, modules.
    PhysicsWorld* physics = collision ? world().module<PhysicsWorld>() : nullptr;
    // Local particles need the world's downward pull turned into the object's frame, or tilting
    // the object would tilt gravity.
    const Vec3 pull = worldSpace ? Vec3(0.0f, -kGravity * gravity, 0.0f)
                                 : glm::inverse(object()->rotation()) * Vec3(0.0f, -kGravity * gravity, 0.0f);
    const Mat4 toWorld = worldSpace ? Mat4(1.0f) : object()->localToWorld();
    auto at = [&](const Vec3& p) { return worldSpace ? p : Vec3(toWorld * glm::vec4(p, 1.0f)); };
    // Survivors slide down to index w in both arrays, which drops the dead in one pass and keeps
    // the id order.
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        std::uint8_t was = inside_[i];
        // Particles emitted in this very step age and move by the full dt too. One that expires
        // here is not reported as leaving a trigger.
        p.remaining -= dt;
        if (p.remaining <= 0.0f) continue;
        const Vec3 from = at(p.position);
        p.velocity += pull * dt;
        p.position += p.velocity * dt;
        const Vec3 to = at(p.position);
        if (physics) {
            const Vec3 step = to - from;
            const float len = glm::length(step);
            // A particle that hardly moved has no direction to cast along, and dividing by a zero
            // length would spoil the ray.
            if (len > 1e-6f)
                if (auto hit = physics->rayCast(from, step / len, len))
                    if (SceneObject* other = hit->object.get()) {
                        hits_.emplace_back(other, 0);
                        continue;  // the particle ends on what it hit
                    }
        }
        if (trigger) {
            const std::uint8_t now = insideAny(to);
            // The copy holds the particle after its move, with the id that lets
            // setTriggerParticles() find the live one.
            if (now && !was) entered_.push_back(p);
            if (!now && was) left_.push_back(p);
            was = now;
        }
        particles_[w] = p;
        inside_[w] = was;
        ++w;
    }
    particles_.resize(w);
    inside_.resize(w);
    // Comes after both arrays are trimmed, because listeners may call emit() or clear(), which
    // would upset the loop above.
    report();
}

void ParticleSystem::report() {
    if (entered_.empty() && left_.empty() && hits_.empty()) return;
    // A callback may destroy this system or a listener, so both are held by reference and checked
    // again before use.
    Ref<Component> self(this);
    SceneObject* o = object();
    // Listeners are gathered before any is called, so a callback that adds or removes components
    // cannot disturb the walk.
    std::vector<Ref<Component>> listeners;
    for (size_t i = 0; i < o->componentCount(); ++i)
        if (Component* c = o->componentAt(i); c && !c->isDestroyed() && dynamic_cast<ParticleListener*>(c))
            listeners.emplace_back(c);
    for (auto& r : listeners) {
        Component* c = r.get();
        if (!c || !self) continue;
        // Each listener gets one trigger call for the whole step, but a separate collision call
        // for each particle that hit something.
        auto* l = dynamic_cast<ParticleListener*>(c);
        if (!entered_.empty() || !left_.empty())
            world().guarded(c, "onParticleTrigger", [&] { l->onParticleTrigger(*this); });
        for (auto& h : hits_)
            if (SceneObject* other = h.first.get(); other && self)
                world().guarded(c, "onParticleCollision", [&] { l->onParticleCollision(*this, *other); });
    }
}

void ParticleSystem::setTriggerCollider(int i, Collider* c) {
    if (i < 0) return;
    // Grows the list to reach the slot: setting index 2 of an empty list leaves 0 and 1 empty,
    // which placeShapes() skips.
    if (triggerColliders.size() <= size_t(i)) triggerColliders.resize(size_t(i) + 1);
    triggerColliders[size_t(i)] = c;
}

int ParticleSystem::triggerParticles(TriggerEvent kind, std::vector<Particle>& out) const {
    // Hands out copies; changes take effect only when passed back to setTriggerParticles().
    out = kind == TriggerEvent::Enter ? entered_ : left_;
    return int(out.size());
}

// Only startColor is taken over; changes to position, velocity or lifetime in the list are
// ignored.
void ParticleSystem::setTriggerParticles(TriggerEvent kind, const std::vector<Particle>& list) {
    std::vector<Particle>& mine = kind == TriggerEvent::Enter ? entered_ : left_;
    for (const Particle& changed : list) {
        // The event copy is recoloured too, so a listener called later in the same step sees the
        // change.
        for (Particle& m : mine)
            if (m.id == changed.id) m.startColor = changed.startColor;
        // Live particles are in id order (ids grow as they are born, removal keeps the order).
        auto it = std::lower_bound(particles_.begin(), particles_.end(), changed.id,
                                   [](const Particle& p, std::uint32_t id) { return p.id < id; });
        // lower_bound gives the first id not below the wanted one, so the match must be checked:
        // the particle may be gone by now.
        if (it != particles_.end() && it->id == changed.id) it->startColor = changed.startColor;
    }
}

void ParticleSystem::bind(ClassBuilder<ParticleSystem>& c) {
    c.field("playOnStart", &ParticleSystem::playOnStart);
    c.field("looping", &ParticleSystem::looping);
    c.field("duration", &ParticleSystem::duration);
    c.field("rate", &ParticleSystem::rate);
    c.field("bursts", &ParticleSystem::bursts);
    c.field("maxParticles", &ParticleSystem::maxParticles);
    c.field("startLifetime", &ParticleSystem::startLifetime);
    c.field("startSpeed", &ParticleSystem::startSpeed);
    c.field("startSize", &ParticleSystem::startSize);
    c.field("startColor", &ParticleSystem::startColor);
    c.field("gravity", &ParticleSystem::gravity);
    c.field("worldSpace", &ParticleSystem::worldSpace);
    c.field("shape", &ParticleSystem::shape);
    c.field("angle", &ParticleSystem::angle);
    c.field("radius", &ParticleSystem::radius);
    c.field("boxSize", &ParticleSystem::boxSize);
    c.field("trigger", &ParticleSystem::trigger);
    c.field("triggerColliders", &ParticleSystem::triggerColliders);
    c.field("collision", &ParticleSystem::collision);
    c.field("seed", &ParticleSystem::seed);
    c.field("texture", &ParticleSystem::texture);
    c.field("additive", &ParticleSystem::additive);
    c.field("fadeOut", &ParticleSystem::fadeOut);
    c.field("endColor", &ParticleSystem::endColor);
    c.field("endSize", &ParticleSystem::endSize);
    c.method("play", &ParticleSystem::play);
    c.method("stop", &ParticleSystem::stop);
    c.method("clear", &ParticleSystem::clear);
    c.method("isPlaying", &ParticleSystem::isPlaying);
    c.method("emit", &ParticleSystem::emit);
    c.method("simulate", &ParticleSystem::simulate);
    c.method("count", &ParticleSystem::liveCount);
}

// Burst is a plain record and not a component, so its fields are listed here and bound by
// registerParticleTypes().
struct BurstRecord {
    static void bind(ClassBuilder<ParticleSystem::Burst>& c) {
        c.field("time", &ParticleSystem::Burst::time);
        c.field("count", &ParticleSystem::Burst::count);
    }
};

void registerParticleTypes() {
    registerEnum<ParticleShape>("ParticleShape", {{"Cone", 0}, {"Sphere", 1}, {"Box", 2}});
    {
        ClassInfo& info = reflection::addClass("ParticleBurst", typeid(ParticleSystem::Burst));
        // The shared pointer to void still destroys the object as a Burst, because it keeps the
        // deleter it was made with.
        info.makeRecord = [] { return std::static_pointer_cast<void>(std::make_shared<ParticleSystem::Burst>()); };
        // Fields are bound only while there are none, so registering again does not list them
        // twice.
        if (info.fields.empty()) {
            ClassBuilder<ParticleSystem::Burst> b(info);
            BurstRecord::bind(b);
        }
    }
    registerComponent<ParticleSystem>("ParticleSystem");
}

}  // namespace eng
