#pragma once
// The effect-pass runner: carries out a camera's pass plan (render/PassPlan.h) with off-screen
// pictures it keeps between frames. It knows no effect: every pass is a triangle over its output
// with the plan's reads, scissor and blend. Private to render/gl.
//
//   Chain:    beginChain(view) before the scene, runChain(view) after it.
//   OverSky:  drawPictures(view) before the scene (drawn to the screen), laySky(view) after it.
#include "Storages.h"
#include "render/RenderList.h"

namespace eng {

class EffectPasses {
public:
    explicit EffectPasses(GlStorages& gl);
    ~EffectPasses();
    EffectPasses(const EffectPasses&) = delete;
    EffectPasses& operator=(const EffectPasses&) = delete;

    /// Binds the scene's off-screen picture (a camera that does not clear starts from a copy of
    /// the screen); false when the driver refuses it: the camera then draws to the screen and its
    /// effects are left out.
    bool beginChain(const CameraView& view);
    /// Each effect in turn from the scene's picture, the last into the screen. A pass that does
    /// not compile is left out (the last one's picture goes to the screen as it is); without a
    /// second picture the pass goes to the screen and the rest of the chain is left out.
    void runChain(const CameraView& view);
    /// Over the sky: the effects' own pictures, before the scene (they read nothing of it).
    void drawPictures(const CameraView& view);
    /// Over the sky: each pass laid where the screen's depth is still the far plane's.
    void laySky(const CameraView& view);

private:
    // An off-screen picture: a colour texture and a depth texture (passes read the scene's
    // depth). Passes draw through `passFbo`, the colour alone, so that a pass that writes this
    // picture never has the depth it reads attached.
    struct Target {
        GLuint fbo = 0, passFbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
        int failedWidth = 0, failedHeight = 0;  // a size the driver refused (reported once)
    };
    /// `filtered`: read with linear filtering (a picture of another size than the screen's).
    bool ensure(Target& t, int w, int h, bool filtered = false);
    /// An effect's own picture; its texture, or 0 when it does not compile or has no target.
    GLuint drawPicture(const PlannedPass& pass, const CameraView& view, GLuint picture, GLuint depth);
    /// The material's values, then the plan's reads from the next unit on, then the camera's.
    void bindReads(Program& p, const PlannedPass& pass, const CameraView& view, GLuint picture, GLuint depth);
    void depthRange(float nearValue, float farValue) const;

    GlStorages& gl_;
    Target targets_[2];        // the chain's two pictures: a pass reads one and writes the other
    // The effects' own pictures, by slot and size: one slot may be drawn at two sizes in a frame
    // (two cameras' plans), and one target for both was made again twice a frame.
    struct OwnTarget {
        int slot = 0;
        Target target;
    };
    std::vector<OwnTarget> own_;
    Target& ownTarget(int slot, int w, int h);
    std::vector<GLuint> ownTextures_;  // what each slot holds this frame (0: not drawn)
    GLuint vao_ = 0;  // attribute-less: the passes make their triangle from the vertex index
};

}  // namespace eng
