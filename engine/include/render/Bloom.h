#pragma once
// Bloom: bright parts of the picture glow past their edges. Three passes, all declared here and
// run by the renderer's pass plan like any effect's: the parts brighter than `threshold` into a
// picture 1/`divisor` of the screen each way (`_BloomBright`), that picture blurred into another
// of the same size (`_BloomTex`), and the effect's own pass adding it to the picture.
//
//   Camera { ... }
//   Bloom  { threshold: 0.8, intensity: 1.2, colourful: 0.3 }
//
// `colourful` keeps the glow to coloured light: a bright pixel glows in full only when its
// largest channel is at least that much above its smallest, not at all below half of it. Lit
// pale surfaces reach full brightness under a strong light as emissive things do, but they are
// near grey, so they stay as drawn while bullets, lanterns and glows bloom.
#include "core/Bind.h"
#include "render/ImageEffect.h"

namespace eng {

class Bloom : public ImageEffect {
public:
    /// How bright (the largest of red, green and blue, 0..1) a pixel must be to glow.
    float threshold = 0.8f;
    /// How much of the glow is added (0: none).
    float intensity = 1.0f;
    /// How coloured (largest channel less smallest, 0..1) a bright pixel must be to glow in
    /// full; 0: any bright pixel glows, white as well.
    float colourful = 0.0f;
    /// The glow's pictures are 1/divisor of the screen each way (1..16); read once on creation.
    int divisor = 4;

    /// The three materials from the bloom shaders; `shader` names the last pass when set.
    void onCreate() override;
    /// Puts `threshold`, `colourful` and `intensity` on the materials, so a change shows in the
    /// next frame.
    void prepare(const Camera& camera, int width, int height) override;

    static void bind(ClassBuilder<Bloom>& c);

private:
    MaterialPtr bright_, blur_;
};

}  // namespace eng
