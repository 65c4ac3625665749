#pragma once
// A boss's wind-up, shown: a glow (the particle system on the same object, additive soft dots)
// that gathers over the last `lead` seconds before an attack and stays lit for `hold` seconds
// after it starts (the clip's swing up to the moment it lets go), so a player sees each attack
// coming. The attack's timer is read through effects::Foreseeable, found as a strike mark finds
// its hazard: on the object or the nearest ancestor that has one (the boss).
//
//   { "name": "WindUp", "components": [
//       {"kind": "ParticleSystem", "fields": {"playOnStart": false, "additive": true, ...}},
//       {"kind": "WindUp", "fields": {"lead": 0.8, "hold": 0.5, "size": 2.4}} ]}
//
//   * Gathering: the system plays, its particles' size growing from 0.3 to 1 times `size`;
//     holding: full size; otherwise it is stopped (live particles fade out).
//   * An attack that starts is seen as the timer jumping past `lead` again or reaching 0 after
//     it was inside it.
#include "core/Bind.h"
#include "core/Component.h"
#include "effects/StrikeMark.h"

class WindUp : public eng::Component {
public:
    float lead = 0.8f;
    float hold = 0.5f;
    float size = 2.4f;

    void onStart() override;
    void onFrame() override;
    /// Whether the glow shows now (gathering or holding).
    bool glowing() const { return glowing_; }
    static void bind(eng::ClassBuilder<WindUp>& c);

private:
    void glow(bool on, float scale);
    eng::Ref<eng::Component> timer_;
    bool glowing_ = false, inside_ = false;
    float held_ = 0.0f;
};
