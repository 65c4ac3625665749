#pragma once
// SpringBone1: a bone that lags and swings behind its animated pose (hair, cloth, ornaments).
// Its tip, `springEnd` in the bone's own space, is a damped point pulled towards where the pose
// puts it, kept at the spring's length from the bone; after each frame's updates the bone turns
// to point at it.
//
//   Hat { Tail0 { SpringBone1 { springEnd: [0, -0.3, 0.1] }  Tail1 { SpringBone1 ... } } }
//
// Chains are solved from the root out: a bone steps its nearest spring-bone ancestor first, and
// each bone steps once a frame, whatever order the after-frame hooks run in. A bone under a
// spring bone takes its parent's pose from that bone's step rather than walking the chain of
// parents again, so a chain of n bones costs n steps, not n^2 matrix products.
//
// A bone with no parent swings in the world's space. A tip offset of (almost) zero length is said
// once and the bone is left as the pose puts it.
#include <cstdint>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"

class SpringBone1 : public eng::Component {
public:
    eng::Vec3 springEnd{-1.0f, 0.0f, 0.0f};
    bool useSpecifiedRotation = false;
    eng::Vec3 customRotation{0.0f};  // Euler degrees
    float stiffness = 1.0f;
    float bounciness = 40.0f;
    float dampness = 0.1f;

    float springLength() const { return glm::length(springEnd); }

    void onStart() override;
    void onLateFrame() override;
    /// The step of this frame (once; its spring-bone ancestor's first).
    void UpdateSpring();

    eng::Vec3 tip() const { return currentTipPos; }
    eng::Vec3 tipVelocity() const { return velocity; }
    SpringBone1* parentBone() const { return parBone; }
    bool updated() const;
    /// Steps taken so far, and the place of the last one among every bone's steps (for tests of
    /// the order).
    std::int64_t steps() const { return steps_; }
    std::uint64_t stepSerial() const { return serial_; }

    static void bind(eng::ClassBuilder<SpringBone1>& c);

private:
    bool usable();
    void remember();  // springEnd changed: its length and direction
    bool refuse();    // says why the bone cannot swing, once
    /// `updated`: true once stepped in the frame of this index (so every frame starts with it
    /// false without a per-frame hook).
    std::int64_t updatedFrame_ = -1;
    eng::Vec3 currentTipPos{0.0f};
    SpringBone1* parBone = nullptr;  // a component of an ancestor: it outlives this one's hooks
    eng::Vec3 velocity{0.0f};
    // A world pose: position, rotation and one scale when every scale on the way is uniform,
    // else the whole matrix (the rotation is kept either way).
    struct Pose {
        eng::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        eng::Vec4 position{0.0f};  // w 0: written and read whole
        float scale = 1.0f;
        bool uniform = true;
    };
    Pose pose_;  // the pose this frame's step left, read by the bones under it
    eng::Mat4 matrix_{1.0f};  // with it, when not uniform
    Pose parentPose_;  // the parent's, when read through the chain of parents
    eng::Mat4 parentMatrix_{1.0f};
    eng::Vec3 end_{0.0f};  // springEnd as last seen, its length and its direction
    float endLength_ = 0.0f;
    eng::Vec3 unitEnd_{0.0f};
    eng::Vec3 customEuler_{0.0f};
    eng::Quat customQuat_{1.0f, 0.0f, 0.0f, 0.0f};
    eng::Vec3 customDirection_{0.0f};  // customQuat_ * unitEnd_
    std::int64_t steps_ = 0;
    std::int64_t stepFrame_ = -1;  // the frame of the last step that left a pose
    std::uint64_t serial_ = 0;
    bool reported_ = false;
};

namespace effects {
/// The shortest rotation that carries direction `from` onto direction `to` (neither need be of
/// unit length); the identity when either is (almost) zero.
eng::Quat shortestArc(const eng::Vec3& from, const eng::Vec3& to);
}  // namespace effects
