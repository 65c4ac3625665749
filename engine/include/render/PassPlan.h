#pragma once
// The pass plan: a camera's chain of image effects as the passes the backend runs, each with the
// picture it writes, what it reads under which name, the rectangle it covers and how it blends.
// It is made without GL from what the effects declare (render/ImageEffect.h), so it is built and
// checked headless; the GL backend carries it out and knows no effect by name, so a new effect (a
// bloom of three passes) adds a component and its shaders and no code under render/gl/.
//
//   PassPlan plan;
//   planPasses(view.effects, view.clear, 1280, 720, plan);
//   switch (plan.mode) {
//   case PassPlan::Mode::Direct:  ... the scene straight to the screen ...
//   case PassPlan::Mode::Chain:   ... the scene into picture 0; then for each planned effect its
//                                     pictures, then its pass into the other picture (the last
//                                     into the screen) ...
//   case PassPlan::Mode::OverSky: ... every effect's pictures first, the scene to the screen, then
//                                     each pass laid where the screen still shows the far plane ...
//   }
//
// Sections: the chain as the render list gives it; what a pass reads; a pass; the plan.
#include <string_view>
#include <vector>

#include "render/ImageEffect.h"
#include "render/Material.h"

namespace eng {

// --- the chain as the render list gives it ---------------------------------------------------

/// One effect of a camera's chain, in its order on the camera's object: `_MainTex` is the picture
/// so far; the last of a chain draws to the screen.
struct ImagePass {
    const ImageEffect* effect = nullptr;
    const Material* material = nullptr;
    /// Drawn first at 1/lowResDivisor of the picture's size; the pass reads it as `_LowResTex`.
    const Material* lowRes = nullptr;
    int lowResDivisor = 1;
    bool overlay = false;  // laid over the picture inside `region` (see ImageEffect::setOverlay)
    PixelRect region;
    /// Nothing the camera draws can stand behind what this overlay adds (see
    /// ImageEffect::setHeightBand): it goes over the screen where nothing was drawn.
    bool overSky = false;
    /// The effect's further pictures (ImageEffect::addPicture), drawn after the small pass.
    const std::vector<EffectPicture>* pictures = nullptr;
};

// --- what a pass reads -----------------------------------------------------------------------

enum class PassSource {
    Picture,     // the picture so far: the scene's, or the pass before's
    SceneDepth,  // the scene's window depth, 0..1
    Nothing,     // nothing drawn: a white texel, so depth 1 and a white picture everywhere
    Own,         // one of the effect's own pictures (`slot`); missing or not drawn: (0, 0, 0, 1)
};

/// A texture a pass reads, by the sampler's name. Its `<name>_TexelSize` is set to 1/width,
/// 1/height, width, height when width > 0.
struct PassRead {
    std::string_view name;  // a literal or an effect's picture name: valid for the frame
    PassSource source = PassSource::Picture;
    int slot = -1;
    int width = 0, height = 0;
};

// --- a pass ----------------------------------------------------------------------------------

enum class PassOutput {
    Own,     // one of the effect's own pictures (`slot`), read filtered
    Next,    // the chain's next picture, or the screen for the last effect of the chain
    Screen,  // the screen, over what the camera drew (over the sky)
};

enum class PassBlend {
    Replace,        // the pass's colour
    Premultiplied,  // picture times the pass's alpha plus its colour (an overlay)
};

struct PlannedPass {
    const Material* material = nullptr;
    PassOutput output = PassOutput::Next;
    int slot = -1;              // Own: which picture
    int width = 0, height = 0;  // what it draws, in pixels (the viewport)
    /// In the order the textures are bound, after the material's own.
    std::vector<PassRead> reads;
    /// Only this rectangle of the output is drawn (pixels from its lower left corner); a negative
    /// width: the whole output.
    PixelRect scissor;
    /// The whole output is cleared to (0, 0, 0, 1), nothing laid over, before the pass.
    bool clear = false;
    PassBlend blend = PassBlend::Replace;
    /// Laid only where the screen's depth is still the far plane's (over the sky).
    bool skyDepth = false;
};

struct PlannedEffect {
    const ImageEffect* effect = nullptr;
    /// The effect's own pictures, drawn in order before its pass.
    std::vector<PlannedPass> pictures;
    PlannedPass pass;
    /// An overlay in the chain: the picture so far is copied to the pass's output first.
    bool copyThrough = false;
    /// False for an overlay whose region is empty this frame: nothing is drawn (the copy still is).
    bool drawn = true;
};

// --- the plan --------------------------------------------------------------------------------

struct PassPlan {
    enum class Mode {
        Direct,   // no effect: the camera draws straight to the screen
        Chain,    // the camera draws into an off-screen picture the effects read in turn
        OverSky,  // every effect is an overlay over the empty sky: straight to the screen
    };
    Mode mode = Mode::Direct;
    int width = 0, height = 0;  // the screen's
    std::vector<PlannedEffect> effects;
    int slots = 0;  // how many own pictures the plan draws into (the backend keeps one target each)
};

/// The plan of a camera's chain for a screen of `width` x `height`; `clears`: the camera clears
/// (one that does not starts from a copy of the screen, so its effects cannot go over the sky).
void planPasses(const std::vector<ImagePass>& chain, bool clears, int width, int height, PassPlan& out);

}  // namespace eng
