#pragma once
// Damage numbers: each hit's amount rises from where it landed and fades out, drawn as texts on
// the HUD's canvas over the 3D view. The one instance lives on a full-screen child of the UI
// root (`/Canvasz/DamageNumbers`); whoever deals damage calls effects::showDamage.
//
//   effects::showDamage(world, boss->position() + Vec3(0, 2, 0), 100, false);
//   // a yellow "100" over the boss, rising `rise` units and fading over `seconds`
//
//   * Each number keeps its world point and is placed every frame through the main camera, so
//     it stays over what was hit as the camera turns; one behind the camera is hidden.
//   * A number never rises into the HUD's top band (kTopBand), so it covers no clock or bar.
//   * Hits on the player are red, hits the player lands are yellow; at most `most` show at
//     once (the oldest gives way).
//   * The setting "damageNumbers" (1 on, the default; 0 off) is read when the component starts
//     and saved by toggle(); off, nothing shows. DamageNumbersTick dims a settings screen's
//     tick while it is off.
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Handle.h"
#include "widgets/Image.h"
#include "widgets/Text.h"

class DamageNumbers : public eng::Component {
public:
    static inline eng::Ref<DamageNumbers> shown;  // the HUD's
    static constexpr const char* kSetting = "damageNumbers";
    /// Numbers keep this far (canvas units) below the top of the screen: the HUD's clocks, the
    /// boss bar and its name are there.
    static constexpr float kTopBand = 250.0f;

    float seconds = 0.8f;
    float rise = 1.0f;  // world units over its life
    int fontSize = 36;
    int most = 12;
    eng::Vec4 toPlayer{1.0f, 0.3f, 0.25f, 1.0f};
    eng::Vec4 fromPlayer{1.0f, 0.88f, 0.3f, 1.0f};

    void onCreate() override;
    void onStart() override;
    void onLateFrame() override;
    void onDestroyed() override;

    void add(eng::Vec3 at, int amount, bool onPlayer);
    bool on() const { return on_; }
    /// Turns the numbers on or off and saves the choice.
    void toggle();
    /// How many numbers show now (for scripts and tests).
    int showing() const { return int(live_.size()); }
    /// The text of the newest number ("" when none).
    std::string newest() const;
    static void bind(eng::ClassBuilder<DamageNumbers>& c);

private:
    struct Number {
        eng::Ref<eng::SceneObject> object;
        eng::Vec3 at{0.0f};
        float age = 0.0f;
        eng::Vec4 colour{1.0f};
    };
    eng::SceneObject* make();
    void place(Number& n, bool& visible) const;
    std::vector<Number> live_;
    std::vector<eng::Ref<eng::SceneObject>> idle_;
    bool on_ = true;
};

/// On a settings screen's tick image: full colour while the numbers are on, dim while off.
class DamageNumbersTick : public eng::Component {
public:
    void onFrame() override;
    static void bind(eng::ClassBuilder<DamageNumbersTick>& c);
};

namespace effects {
/// A number for `amount` at `at` (world space) on the HUD, if the numbers are on.
void showDamage(eng::World& world, eng::Vec3 at, int amount, bool onPlayer);
}  // namespace effects
