#pragma once
// A ground mark that warns of a strike: a ring that fills as the strike comes, shown for the
// last `lead` seconds before it. It reads the timer of the hazard it marks through Foreseeable,
// which a timed hazard implements (the lightning columns and the spikes), found on the mark's
// own object or the nearest ancestor that has one.
//
//   { "name": "Mark", "position": [0, 0.03, 0], "scale": [2.2, 0.02, 2.2], "components": [
//       {"kind": "MeshHolder", "fields": {"primitive": "Box"}},
//       {"kind": "MeshRenderer", "fields": {"shader": "shaders/strike_mark.glsl"}},
//       {"kind": "StrikeMark", "fields": {"lead": 0.8}} ]}
//
//   * The mark's renderer on its object is switched on only while the strike is 0 to `lead`
//     seconds away; `_Progress` on its material runs from 0 (just shown) to 1 (strikes now)
//     and `_Color` is `color`.
//   * No hazard found: the mark stays hidden, with one log line naming it.
#include "core/Bind.h"
#include "core/Component.h"

namespace effects {
/// A hazard that strikes on a timer and can tell when.
class Foreseeable {
public:
    virtual ~Foreseeable() = default;
    /// Seconds until the next strike begins; 0 while one is under way; below 0 when none is
    /// coming (a boss out of reach or down).
    virtual float secondsToStrike() const = 0;
};
}  // namespace effects

class StrikeMark : public eng::Component {
public:
    /// How long before the strike the mark shows.
    float lead = 0.8f;
    eng::Vec4 color{1.0f, 0.85f, 0.2f, 1.0f};

    void onStart() override;
    void onFrame() override;
    /// Whether the mark shows now, and how far it has filled (0..1).
    bool showing() const { return showing_; }
    float progress() const { return progress_; }
    static void bind(eng::ClassBuilder<StrikeMark>& c);

private:
    const effects::Foreseeable* find() const;
    void show(bool on);
    eng::Ref<eng::Component> hazard_;  // the component that is the Foreseeable
    bool showing_ = true, looked_ = false;
    float progress_ = 0.0f;
};
