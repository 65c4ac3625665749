#pragma once
// A hit that shows: every surface of the struck object's tree gives off `color` at once and
// fades back to its own light over `seconds`. Whoever takes damage calls effects::flashHit on
// the struck object; the component is added there on the first hit, or placed in a scene file
// to set its colour and time.
//
//   effects::flashHit(*player->object());   // on the hit frame: the figure lights up
//   // ... `seconds` later every material is back to its own emission
//
//   * The light is added to each material's own `_EmissionColor` (lit.glsl and emissive.glsl
//     read it), scaled from 1 on the hit frame to 0 at the end; a shader without the property
//     keeps the value unread. A hit during a flash starts it again at full strength.
//   * Mesh renderers flash through their own copy of their first material (and any other no one
//     shares); a skinned mesh's shared materials are copied for it on its first flash, so
//     nothing else lights up with it.
//   * Switching the component (or its object) off ends the flash at once.
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "render/Material.h"

class HitFlash : public eng::Component {
public:
    /// The light added on the hit frame (rgb; alpha unused).
    eng::Vec4 color{1.0f, 0.45f, 0.35f, 1.0f};
    /// How long the flash takes to fade, in seconds of game time.
    float seconds = 0.15f;

    /// Starts (or restarts) the flash on the object's tree.
    void flash();
    /// Whether a flash is showing.
    bool flashing() const { return left_ > 0.0f; }
    void onFrame() override;
    void onDisabled() override;
    static void bind(eng::ClassBuilder<HitFlash>& c);

private:
    struct Lit {
        eng::MaterialPtr material;
        eng::Vec4 own;  // its emission without the flash
    };
    void gather();
    void apply(float strength);
    std::vector<Lit> lit_;
    float left_ = 0.0f;
};

namespace effects {
/// Flashes `struck` (adding a HitFlash to it if it has none).
void flashHit(eng::SceneObject& struck);
}  // namespace effects
