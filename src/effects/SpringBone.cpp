#include "effects/SpringBone.h"

#include <cmath>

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
    const char* why = !object()->parent() ? "has no parent bone to swing from" : "has a tip offset (springEnd) of zero length";
    if (!reported_)
        eng::log().error("SpringBone1 on \"" + object()->path() + "\" " + why + "; the bone is left as the pose puts it");
    reported_ = true;
    return false;
}

inline bool SpringBone1::usable() {
    if (springEnd != end_) remember();
    return (object()->parent() && endLength_ > 0.00001f) || refuse();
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
    const Vec3 last = currentTipPos;
    updatedFrame_ = frame;
    if (!usable()) return;
    eng::SceneObject& o = *object();
    // The bone's own turn before the step: the pose's, or the specified one (kept as the unit
    // quaternion the object would store; the step writes the bone's turn once, at its end).
    // With it, the rest tip's direction in the parent's space.
    Quat local;
    Vec3 localDirection;
    if (useSpecifiedRotation) {
        if (customRotation != customEuler_) {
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
    // position, a rotation and a scale; others multiply whole matrices.
    // The bone above's pose is read where its step left it, a field at a time as it was written:
    // a copy of the whole would be read in wider pieces than it was written in, and such a read
    // waits for the writes to leave for memory (the bone above's whole step) instead of taking
    // them as they are.
    const eng::SceneObject* parent = o.parent();
    const Pose* upPose = &parentPose_;
    const Mat4* upMatrix = &parentMatrix_;
    if (parBone && parBone->object() == parent && parBone->stepFrame_ == frame) {
        upPose = &parBone->pose_;
        upMatrix = &parBone->matrix_;
    } else {
        const Vec3 scale = parent->worldScale();
        parentPose_.uniform = uniform(scale);
        parentPose_.rotation = parent->rotation();
        if (parentPose_.uniform) {
            parentPose_.position = parent->position();
            parentPose_.scale = scale.x;
        } else {
            parentMatrix_ = parent->localToWorld();
        }
    }
    const Pose& up = *upPose;
    // The parent's whole matrix, for scales that are not uniform.
    const auto parentMatrix = [&up, upMatrix] {
        return up.uniform ? glm::translate(Mat4(1.0f), up.position) * glm::mat4_cast(up.rotation) *
                                glm::scale(Mat4(1.0f), Vec3(up.scale))
                          : *upMatrix;
    };
    const float dt = eng::time::delta();
    const Vec3 localScale = o.localScale();
    Pose here;
    here.uniform = up.uniform && uniform(localScale);
    here.rotation = up.rotation * local;
    // The rest tip's direction in the world, of unit length: the bone's turn, then the parent's,
    // applied to the tip's direction (a turn keeps the length). Turned by the parent's rotation
    // rather than by the product, so only one turn waits for the bone above.
    const Vec3 restDirection = up.rotation * localDirection;
    Vec3 p, rest;
    if (here.uniform) {
        here.scale = up.scale * localScale.x;
        p = up.position + up.rotation * (o.localPosition() * up.scale);
        rest = p + restDirection * (endLength_ * here.scale);
    } else {
        matrix_ = parentMatrix() * placement(o, local);
        p = Vec3(matrix_[3]);
        rest = Vec3(matrix_ * eng::Vec4(springEnd, 1.0f));
    }
    // For a scale that does not shear, the tip is pulled along the rest tip's direction from the bone.
    const Vec3 toRest = here.uniform ? restDirection : unit(rest - p);

    const Vec3 force = bounciness * (rest - last) + stiffness * toRest - dampness * velocity;
    velocity += force * dt;
    // Where the tip would go, from the bone: the tip is put at the spring's length along it, and
    // the bone turns by the shortest arc from its rest direction onto it. The arc is the unit
    // quaternion along (|w| + a.w, a x w), worked from w unnormalised (one square root for |w|,
    // one for the quaternion's length), and put on the bone's turn before its length is divided
    // out, so the product does not wait for that division.
    const Vec3 w = last + velocity * dt - p;
    const float ww = glm::dot(w, w);
    if (ww > 0.00001f * 0.00001f) {
        const float length = std::sqrt(ww);
        currentTipPos = p + w * (endLength_ / length);
        const float aw = glm::dot(restDirection, w);
        if (aw >= -0.999999f * length) {
            const Vec3 c = glm::cross(restDirection, w);
            const float s = length + aw;
            const Quat turned = Quat(s, c.x, c.y, c.z) * here.rotation;
            here.rotation = turned * (1.0f / std::sqrt(s * s + glm::dot(c, c)));
        } else {
            here.rotation = effects::shortestArc(restDirection, w) * here.rotation;
        }
    } else {
        currentTipPos = p;  // on the bone: no direction to turn to
    }
    const Quat newLocal = glm::conjugate(up.rotation) * here.rotation;
    o.setLocalRotation(newLocal);  // normalised there
    if (here.uniform) {
        here.position = p;
    } else {
        matrix_ = parentMatrix() * placement(o, newLocal);
    }
    pose_ = here;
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
