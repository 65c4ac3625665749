#include "effects/SpringBone.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"

using eng::Mat4;
using eng::Quat;
using eng::Vec3;

namespace {
std::uint64_t stepsOfAllBones = 0;

// x over its length, or zero when that length is 0.00001 or less.
inline Vec3 unit(const Vec3& x) {
    const float sq = glm::dot(x, x);
    return sq > 0.00001f * 0.00001f ? x * (1.0f / std::sqrt(sq)) : Vec3(0.0f);
}

// Four floats worked on at once (the compiler's vector type: the processor's vector registers
// where it has them): a direction or a place as x, y, z and 0, a quaternion as x, y, z, w.
typedef float F4 __attribute__((vector_size(16)));
static_assert(sizeof(Quat) == 16 && offsetof(Quat, x) == 0 && offsetof(Quat, w) == 12, "quaternion as x, y, z, w");

inline F4 f4(const Vec3& v) { return F4{v.x, v.y, v.z, 0.0f}; }
inline F4 f4(const eng::Vec4& v) {
    F4 r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}
inline F4 f4(const Quat& q) {
    F4 r;
    std::memcpy(&r, &q, sizeof r);
    return r;
}
inline Vec3 vec3(F4 v) { return Vec3(v[0], v[1], v[2]); }
inline Quat quat(F4 v) {
    Quat q;
    std::memcpy(&q, &v, sizeof q);
    return q;
}
template <int A, int B, int C, int D>
inline F4 lanes(F4 v) { return __builtin_shufflevector(v, v, A, B, C, D); }
inline float dot3(F4 a, F4 b) {
    const F4 m = a * b;
    return m[0] + m[1] + m[2];
}
// The cross product of the x, y, z parts; w is 0 when either w is.
inline F4 cross3(F4 a, F4 b) { return lanes<1, 2, 0, 3>(a) * lanes<2, 0, 1, 3>(b) - lanes<2, 0, 1, 3>(a) * lanes<1, 2, 0, 3>(b); }
// The quaternion product a b.
inline F4 product(F4 a, F4 b) {
    const F4 minusW = {1.0f, 1.0f, 1.0f, -1.0f};
    return lanes<3, 3, 3, 3>(a) * b + lanes<0, 1, 2, 0>(a) * lanes<3, 3, 3, 0>(b) * minusW +
           lanes<1, 2, 0, 1>(a) * lanes<2, 0, 1, 1>(b) * minusW - lanes<2, 0, 1, 2>(a) * lanes<1, 2, 0, 2>(b);
}
// Direction v (w 0) turned by unit quaternion q: v + 2w (q x v) + q x 2(q x v).
inline F4 turned(F4 q, F4 v) {
    F4 t = cross3(q, v);
    t = t + t;
    return v + lanes<3, 3, 3, 3>(q) * t + cross3(q, t);
}

Mat4 placement(const eng::SceneObject& o, const Quat& localRotation) {
    return glm::translate(Mat4(1.0f), o.localPosition()) * glm::mat4_cast(localRotation) *
           glm::scale(Mat4(1.0f), o.localScale());
}
}  // namespace

namespace effects {
Quat shortestArc(const Vec3& from, const Vec3& to) {
    const Vec3 a = unit(from), b = unit(to);
    if (a == Vec3(0.0f) || b == Vec3(0.0f)) return Quat(1, 0, 0, 0);
    const float d = glm::dot(a, b);
    if (d < -0.999999f) {
        // Opposite: half a turn about any axis across `a`.
        Vec3 axis = glm::cross(Vec3(1, 0, 0), a);
        if (glm::length(axis) < 1e-4f) axis = glm::cross(Vec3(0, 1, 0), a);
        axis = glm::normalize(axis);
        return Quat(0, axis.x, axis.y, axis.z);
    }
    const Vec3 c = glm::cross(a, b);
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}
}  // namespace effects

void SpringBone1::remember() {
    end_ = springEnd;
    endLength_ = glm::length(springEnd);
    unitEnd_ = endLength_ > 0.0f ? springEnd * (1.0f / endLength_) : Vec3(0.0f);
    customDirection_ = customQuat_ * unitEnd_;
}

bool SpringBone1::refuse() {
    if (!reported_)
        eng::log().error("SpringBone1 on \"" + object()->path() +
                         "\" has a tip offset (springEnd) of zero length; the bone is left as the pose puts it");
    reported_ = true;
    return false;
}

// Whether two triples differ bit for bit: cheaper than three float comparisons, and a change
// from 0 to -0 only costs one more refresh.
inline bool differs(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) != 0; }

inline bool SpringBone1::usable() {
    if (differs(springEnd, end_)) remember();
    return endLength_ > 0.00001f || refuse();
}

void SpringBone1::onStart() {
    currentTipPos = object()->transformPoint(springEnd);
    parBone = nullptr;
    for (eng::SceneObject* p = object()->parent(); p && !parBone; p = p->parent()) parBone = p->getComponent<SpringBone1>();
    usable();
}


void SpringBone1::onLateFrame() { UpdateSpring(); }

bool SpringBone1::updated() const { return updatedFrame_ == object()->world().frameIndex(); }

namespace {
bool uniform(const Vec3& s) { return std::abs(s.x - s.y) <= 1e-6f * std::abs(s.x) && std::abs(s.x - s.z) <= 1e-6f * std::abs(s.x); }
}  // namespace

void SpringBone1::UpdateSpring() {
    // Marked not updated at each frame's start: the mark is the frame it was last stepped in.
    const std::int64_t frame = object()->world().frameIndex();
    if (updatedFrame_ == frame) return;
    // An ancestor's component runs whenever this one does, unless it is switched off itself.
    if (parBone && parBone->updatedFrame_ != frame && parBone->enabled() && !parBone->isDestroyed()) parBone->UpdateSpring();
    updatedFrame_ = frame;
    if (!usable()) return;
    eng::SceneObject& o = *object();
    // The bone's own turn before the step: the pose's, or the specified one (kept as the unit
    // quaternion the object would store; the step writes the bone's turn once, at its end).
    // With it, the rest tip's direction in the parent's space.
    Quat local;
    Vec3 localDirection;
    if (useSpecifiedRotation) {
        if (differs(customRotation, customEuler_)) {
            customEuler_ = customRotation;
            customQuat_ = glm::normalize(eng::fromEuler(customRotation));
            customDirection_ = customQuat_ * unitEnd_;
        }
        local = customQuat_;
        localDirection = customDirection_;
    } else {
        local = o.localRotation();
        localDirection = local * unitEnd_;
    }
    // The parent's pose: from the spring bone just stepped when it is the parent itself, else
    // read through the chain of parents. Uniform scales (the usual bone) take the short way of a
    // position, a rotation and a scale; others multiply whole matrices. The bone above's pose is
    // read where its step left it, a field at a time as it was written: a copy of the whole would
    // be read in wider pieces than it was written in, and such a read waits for the writes to
    // reach memory (the bone above's whole step) instead of taking them as they are.
    const eng::SceneObject* parent = o.parent();
    const Pose* upPose = &parentPose_;
    const Mat4* upMatrix = &parentMatrix_;
    if (parBone && parBone->object() == parent && parBone->stepFrame_ == frame) {
        upPose = &parBone->pose_;
        upMatrix = &parBone->matrix_;
    } else if (!parent) {
        // A bone at the top of its tree: its own space is the world's.
        parentPose_ = Pose{};
    } else {
        const Vec3 scale = parent->worldScale();
        parentPose_.uniform = uniform(scale);
        parentPose_.rotation = parent->rotation();
        if (parentPose_.uniform) {
            parentPose_.position = eng::Vec4(parent->position(), 0.0f);
            parentPose_.scale = scale.x;
        } else {
            parentMatrix_ = parent->localToWorld();
        }
    }
    const Pose& up = *upPose;
    // The parent's whole matrix, for scales that are not uniform.
    const auto parentMatrix = [&up, upMatrix] {
        return up.uniform ? glm::translate(Mat4(1.0f), Vec3(up.position)) * glm::mat4_cast(up.rotation) *
                                glm::scale(Mat4(1.0f), Vec3(up.scale))
                          : *upMatrix;
    };
    const float dt = eng::time::delta();
    const Vec3 localScale = o.localScale();
    const bool uniformHere = up.uniform && uniform(localScale);
    float scaleHere = 1.0f;
    const F4 upRotation = f4(up.rotation);
    F4 rotation = product(upRotation, f4(local));
    // The rest tip's direction in the world, of unit length: the bone's turn, then the parent's,
    // applied to the tip's direction (a turn keeps the length). Turned by the parent's rotation
    // rather than by the product, so only one turn waits for the bone above.
    const F4 restDirection = turned(upRotation, f4(localDirection));
    F4 p, rest, toRest;
    if (uniformHere) {
        // The tip is pulled along the rest tip's direction from the bone.
        scaleHere = up.scale * localScale.x;
        p = f4(up.position) + turned(upRotation, f4(o.localPosition()) * up.scale);
        rest = p + restDirection * (endLength_ * scaleHere);
        toRest = restDirection;
    } else {
        // A scale that may shear: along the direction from the bone to the rest tip.
        matrix_ = parentMatrix() * placement(o, local);
        const Vec3 p3 = Vec3(matrix_[3]), rest3 = Vec3(matrix_ * eng::Vec4(springEnd, 1.0f));
        p = f4(p3);
        rest = f4(rest3);
        toRest = f4(unit(rest3 - p3));
    }
    const F4 last = f4(currentTipPos);
    F4 v = f4(velocity);
    const F4 force = bounciness * (rest - last) + stiffness * toRest - dampness * v;
    v += force * dt;
    velocity = vec3(v);
    // Where the tip would go, from the bone: the tip is put at the spring's length along it, and
    // the bone turns by the shortest arc from its rest direction a onto it. The arc is the unit
    // quaternion along (a x w, |w| + a.w), worked from w unnormalised (one square root for |w|,
    // one for the quaternion's length), and put on the bone's turn before its length is divided
    // out, so the product does not wait for that division.
    const F4 w = last + v * dt - p;
    const float ww = dot3(w, w);
    if (ww > 0.00001f * 0.00001f) {
        const float length = std::sqrt(ww);
        currentTipPos = vec3(p + w * (endLength_ / length));
        const float aw = dot3(restDirection, w);
        if (aw >= -0.999999f * length) {
            F4 arc = cross3(restDirection, w);  // w lane 0
            const float n2 = dot3(arc, arc);
            arc[3] = length + aw;
            rotation = product(arc, rotation) * (1.0f / std::sqrt(arc[3] * arc[3] + n2));
        } else {
            rotation = product(f4(effects::shortestArc(vec3(restDirection), vec3(w))), rotation);
        }
    } else {
        currentTipPos = vec3(p);  // on the bone: no direction to turn to
    }
    const Quat newLocal = quat(product(upRotation * F4{-1.0f, -1.0f, -1.0f, 1.0f}, rotation));
    o.setLocalRotation(newLocal);  // normalised there
    if (!uniformHere) matrix_ = parentMatrix() * placement(o, newLocal);
    // Written a field at a time, each whole, as the bones under it read them.
    std::memcpy(&pose_.rotation, &rotation, sizeof pose_.rotation);
    std::memcpy(&pose_.position, &p, sizeof pose_.position);
    pose_.scale = scaleHere;
    pose_.uniform = uniformHere;
    ++steps_;
    stepFrame_ = frame;
    serial_ = ++stepsOfAllBones;
}

void SpringBone1::bind(eng::ClassBuilder<SpringBone1>& c) {
    c.field("springEnd", &SpringBone1::springEnd);
    c.field("useSpecifiedRotation", &SpringBone1::useSpecifiedRotation);
    c.field("customRotation", &SpringBone1::customRotation);
    c.field("stiffness", &SpringBone1::stiffness);
    c.field("bounciness", &SpringBone1::bounciness);
    c.field("dampness", &SpringBone1::dampness);
    c.property("springLength", &SpringBone1::springLength, static_cast<void (SpringBone1::*)(float)>(nullptr));
}
