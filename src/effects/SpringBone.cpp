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

// The shortest rotation from unit direction a onto unit direction b (zero b: none).
inline Quat arcOfUnits(const Vec3& a, const Vec3& b) {
    if (b == Vec3(0.0f)) return Quat(1, 0, 0, 0);
    const float d = glm::dot(a, b);
    if (d < -0.999999f) return effects::shortestArc(a, b);
    const Vec3 c = glm::cross(a, b);
    const Quat q(1.0f + d, c.x, c.y, c.z);
    return q * (1.0f / std::sqrt(glm::dot(q, q)));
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

bool SpringBone1::usable() {
    if (springEnd != end_) {
        end_ = springEnd;
        endLength_ = glm::length(springEnd);
    }
    const char* why = nullptr;
    if (!object()->parent()) why = "has no parent bone to swing from";
    else if (endLength_ <= 0.00001f) why = "has a tip offset (springEnd) of zero length";
    if (!why) return true;
    if (!reported_)
        eng::log().error("SpringBone1 on \"" + object()->path() + "\" " + why + "; the bone is left as the pose puts it");
    reported_ = true;
    return false;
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
    if (parBone && parBone->enabled() && !parBone->isDestroyed()) parBone->UpdateSpring();
    const Vec3 last = currentTipPos;
    updatedFrame_ = frame;
    if (!usable()) return;
    eng::SceneObject& o = *object();
    if (useSpecifiedRotation) {
        if (customRotation != customEuler_) {
            customEuler_ = customRotation;
            customQuat_ = eng::fromEuler(customRotation);
        }
        o.setLocalRotation(customQuat_);
    }
    // The parent's pose: from the spring bone just stepped when it is the parent itself, else
    // read through the chain of parents. Uniform scales (the usual bone) take the short way of a
    // position, a rotation and a scale; others multiply whole matrices.
    const eng::SceneObject* parent = o.parent();
    Pose up;
    Mat4 upMatrix(1.0f);
    if (parBone && parBone->object() == parent && parBone->stepFrame_ == frame) {
        up = parBone->pose_;
        if (!up.uniform) upMatrix = parBone->matrix_;
    } else {
        const Vec3 scale = parent->worldScale();
        up.uniform = uniform(scale);
        up.rotation = parent->rotation();
        if (up.uniform) {
            up.position = parent->position();
            up.scale = scale.x;
        } else {
            upMatrix = parent->localToWorld();
        }
    }
    const Quat local = o.localRotation();
    const Vec3 localScale = o.localScale();
    Pose here;
    here.uniform = up.uniform && uniform(localScale);
    here.rotation = up.rotation * local;
    Vec3 p, rest;
    const Vec3 turnedEnd = here.rotation * springEnd;  // the tip offset turned into the world
    if (here.uniform) {
        here.scale = up.scale * localScale.x;
        p = up.position + up.rotation * (o.localPosition() * up.scale);
        rest = p + turnedEnd * here.scale;
    } else {
        const Mat4 parentWorld = up.uniform ? glm::translate(Mat4(1.0f), up.position) * glm::mat4_cast(up.rotation) *
                                                  glm::scale(Mat4(1.0f), Vec3(up.scale))
                                            : upMatrix;
        matrix_ = parentWorld * placement(o, local);
        p = Vec3(matrix_[3]);
        rest = Vec3(matrix_ * eng::Vec4(springEnd, 1.0f));
    }
    const float dt = eng::time::delta();
    // The tip's direction in the world (the rest tip's direction from the bone, for a scale that
    // does not shear).
    const Vec3 restDirection = turnedEnd * (1.0f / endLength_);  // a turn keeps the length
    const Vec3 toRest = here.uniform ? restDirection : unit(rest - p);

    const Vec3 force = bounciness * (rest - last) + stiffness * toRest - dampness * velocity;
    velocity += force * dt;
    const Vec3 towards = unit(last + velocity * dt - p);
    const Vec3 t = p + endLength_ * towards;
    currentTipPos = t;

    // Turn the bone so that its tip's direction points at the simulated tip.
    here.rotation = arcOfUnits(restDirection, towards) * here.rotation;
    const Quat newLocal = glm::conjugate(up.rotation) * here.rotation;
    o.setLocalRotation(newLocal);  // normalised there
    if (here.uniform) {
        here.position = p;
    } else {
        const Mat4 parentWorld = up.uniform ? glm::translate(Mat4(1.0f), up.position) * glm::mat4_cast(up.rotation) *
                                                  glm::scale(Mat4(1.0f), Vec3(up.scale))
                                            : upMatrix;
        matrix_ = parentWorld * placement(o, newLocal);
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
