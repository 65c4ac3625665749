#pragma once
// The part of a bar just lost, fading out: an image laid behind a bar's fill that keeps the
// fill's last share for `hold` seconds after it drops, then fades over `fade` seconds and
// catches up. A gain shows at once. Put on the image behind the fill, `follow` naming the fill.
//
//   {"name": "Lost", "components": [
//       {"kind": "LayoutRect", ...the fill's rectangle...},
//       {"kind": "Image", "fields": {"picture": "textures/ui/bar_fill.png", "color": [1, 0.85, 0.4, 0.9]}},
//       {"kind": "FillTrail", "fields": {"follow": {"object": "/Canvasz/HUD/Head/Fill"}}}]}
//
//   * Each drop during the hold starts it again from the share before the first drop, so a
//     burst of hits shows as one lost stretch.
//   * Counts game time: in a pause the lost part stays as it is.
#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Image.h"

class FillTrail : public eng::Component {
public:
    eng::Ref<eng::Image> follow;
    float hold = 0.35f;
    float fade = 0.45f;

    void onStart() override;
    void onFrame() override;
    /// The share the lost part reaches to now, and whether it shows.
    float shown() const { return from_; }
    bool trailing() const { return trailing_; }
    static void bind(eng::ClassBuilder<FillTrail>& c);

private:
    void draw(float alpha);
    float from_ = 1.0f, age_ = 0.0f, alpha_ = 1.0f, last_ = 1.0f;
    bool trailing_ = false;
};
