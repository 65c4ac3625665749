#include "render/PassPlan.h"

#include <algorithm>

namespace eng {
namespace {

// Where an overlay pass draws: its region clipped to the screen; the whole screen otherwise.
PixelRect passRegion(const ImagePass& pass, int w, int h) {
    PixelRect r{0, 0, w, h};
    if (pass.overlay && pass.region.width >= 0) {
        r.x = std::clamp(pass.region.x, 0, w);
        r.y = std::clamp(pass.region.y, 0, h);
        r.width = std::clamp(pass.region.x + pass.region.width, 0, w) - r.x;
        r.height = std::clamp(pass.region.y + std::max(pass.region.height, 0), 0, h) - r.y;
    }
    return r;
}

// The region in a picture of lw x lh: a texel more on each side for the filtered reads along its
// edges.
PixelRect smallRegion(const PixelRect& r, int w, int h, int lw, int lh) {
    const int x0 = std::max(r.x * lw / w - 1, 0), y0 = std::max(r.y * lh / h - 1, 0);
    const int x1 = std::min(((r.x + r.width) * lw + w - 1) / w + 1, lw);
    const int y1 = std::min(((r.y + r.height) * lh + h - 1) / h + 1, lh);
    return {x0, y0, x1 - x0, y1 - y0};
}

struct Picture {
    const Material* material;
    std::string_view name;
    int divisor;
};

}  // namespace

void planPasses(const std::vector<ImagePass>& chain, bool clears, int w, int h, PassPlan& out) {
    out.effects.clear();
    out.slots = 0;
    out.width = w;
    out.height = h;
    out.mode = PassPlan::Mode::Direct;
    if (chain.empty()) return;
    out.mode = PassPlan::Mode::OverSky;
    if (!clears) out.mode = PassPlan::Mode::Chain;
    for (const ImagePass& p : chain)
        if (!p.overlay || !p.overSky) out.mode = PassPlan::Mode::Chain;
    const bool sky = out.mode == PassPlan::Mode::OverSky;
    // Over the sky each effect's pictures are drawn before the scene, so each keeps its own; in a
    // chain they are drawn just before their pass and the effects share them.
    int nextSlot = 0;
    std::vector<Picture> pictures;
    for (const ImagePass& pass : chain) {
        PlannedEffect& e = out.effects.emplace_back();
        e.effect = pass.effect;
        const PixelRect region = passRegion(pass, w, h);
        e.drawn = !pass.overlay || (region.width > 0 && region.height > 0);
        e.copyThrough = pass.overlay && !sky;
        pictures.clear();
        if (pass.lowRes) pictures.push_back({pass.lowRes, "_LowResTex", pass.lowResDivisor});
        if (pass.pictures)
            for (const EffectPicture& p : *pass.pictures)
                if (p.material && p.material->shader()) pictures.push_back({p.material.get(), p.name, p.divisor});
        const int first = sky ? nextSlot : 0;
        // What every pass of the effect reads: the picture so far and the scene's depth (nothing
        // drawn, over the sky), then the effect's pictures drawn before it.
        auto reads = [&](size_t drawnBefore) {
            std::vector<PassRead> r;
            r.push_back({"_MainTex", sky ? PassSource::Nothing : PassSource::Picture, -1, w, h});
            r.push_back({"_CameraDepthTexture", sky ? PassSource::Nothing : PassSource::SceneDepth, -1, 0, 0});
            if (!pass.lowRes) r.push_back({"_LowResTex", PassSource::Own, -1, 0, 0});
            for (size_t k = 0; k < pictures.size(); ++k) {
                const int lw = std::max(w / pictures[k].divisor, 1), lh = std::max(h / pictures[k].divisor, 1);
                r.push_back({pictures[k].name, PassSource::Own, k < drawnBefore ? first + int(k) : -1,
                             k < drawnBefore ? lw : 0, k < drawnBefore ? lh : 0});
            }
            return r;
        };
        for (size_t k = 0; k < pictures.size(); ++k) {
            PlannedPass& p = e.pictures.emplace_back();
            p.material = pictures[k].material;
            p.output = PassOutput::Own;
            p.slot = first + int(k);
            p.width = std::max(w / pictures[k].divisor, 1);
            p.height = std::max(h / pictures[k].divisor, 1);
            p.reads = reads(k);
            if (pass.overlay) {
                // Nothing laid over outside the region.
                p.clear = true;
                p.scissor = smallRegion(region, w, h, p.width, p.height);
            }
        }
        out.slots = std::max(out.slots, first + int(pictures.size()));
        if (sky) nextSlot += int(pictures.size());
        PlannedPass& p = e.pass;
        p.material = pass.material;
        p.output = sky ? PassOutput::Screen : PassOutput::Next;
        p.width = w;
        p.height = h;
        p.reads = reads(pictures.size());
        if (pass.overlay) {
            p.scissor = region;
            p.blend = PassBlend::Premultiplied;
            p.skyDepth = sky;
        }
    }
}

}  // namespace eng
