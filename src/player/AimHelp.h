#pragma once
// Aim help: a setting (off by default) that turns the player's attack towards the nearest boss
// or weak point inside a cone in front of her; off, her shot flies straight along her heading.
// The one instance lives on the UI root (`/Canvasz/AimHelp`), kept across loads with it; the
// settings screens' toggles call toggle(), and the player's shot asks aim::shotDirection.
//
//   // a boss 20 degrees to her left, 15 m away, the setting on, a cone of 30 degrees:
//   aim::direction(her, heading, {boss}, 30, 60)   // -> towards the boss
//   aim::direction(her, heading, {}, 30, 60)       // -> heading
//
//   * The setting "aimHelp" (1 on, 0 off, the default) is read when the component starts and
//     saved by toggle(). AimHelpTick dims a settings screen's tick while it is off.
//   * The first time the player enters a boss arena the hint (`hint`, a HUD text) shows for
//     `hintSeconds` that the setting exists; that it has shown is saved ("aimHelpHint"), so it
//     shows once, not on every run.
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"

class Player;

namespace aim {
/// The shot's direction from `from`: towards the nearest of `targets` within `coneDegrees` of
/// `heading` (the angle between the heading and the way to it, inclusive) and `range` metres,
/// else `heading` (normalised). A target on the point itself is passed over.
eng::Vec3 direction(eng::Vec3 from, eng::Vec3 heading, const std::vector<eng::Vec3>& targets, float coneDegrees,
                    float range);
/// Where the things a shot may hurt stand now: each fighting boss of the world's roster, or its
/// shown weak points in its place (a boss showing one is hurt only there). The one place that
/// finds aim targets.
std::vector<eng::Vec3> targets(const eng::World& world);
/// The direction of the player's shot launched at `from`: her heading, turned by the aim help
/// when it is on.
eng::Vec3 shotDirection(const Player& player, eng::Vec3 from);
}  // namespace aim

class AimHelp : public eng::Component {
public:
    static inline eng::Ref<AimHelp> shown;  // the UI root's
    static constexpr const char* kSetting = "aimHelp";
    static constexpr const char* kHintSetting = "aimHelpHint";

    /// Half the cone's opening: targets at most this many degrees off her heading are aimed at.
    float coneDegrees = 30.0f;
    /// Targets farther than this (metres) are not.
    float range = 60.0f;
    /// The hint's text on the HUD, shown on the first arena entry.
    eng::Ref<eng::SceneObject> hint;
    float hintSeconds = 6.0f;

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onDestroyed() override;

    bool on() const { return on_; }
    /// Turns the aim help on or off and saves the choice.
    void toggle();
    /// Whether the hint shows now (for scripts and tests).
    bool hinting() const { return hintLeft_ > 0.0f; }
    static void bind(eng::ClassBuilder<AimHelp>& c);

private:
    bool on_ = false;
    bool wasInArena_ = false;
    bool hintShown_ = false;  // saved: the hint has shown once
    float hintLeft_ = 0.0f;
};

/// On a settings screen's tick image: full colour while the aim help is on, dim while off.
class AimHelpTick : public eng::Component {
public:
    void onFrame() override;
    static void bind(eng::ClassBuilder<AimHelpTick>& c);
};
