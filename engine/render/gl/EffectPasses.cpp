// The effect-pass runner.
#include "EffectPasses.h"

#include <string>

#include "core/Log.h"

namespace eng {
namespace {

// Where an overlay over the empty sky is laid: screen depths beyond it count as nothing drawn, as
// the passes that read the scene's depth take them.
constexpr float kSkyDepth = 0.99999f;

void blit(GLuint from, GLuint to, int w, int h) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void beginBlend(PassBlend blend) {
    if (blend != PassBlend::Premultiplied) return;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE);  // picture x alpha + colour
}

void beginScissor(const PixelRect& r) {
    if (r.width < 0) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x, r.y, r.width, r.height);
}

}  // namespace

EffectPasses::EffectPasses(GlStorages& gl) : gl_(gl) { glGenVertexArrays(1, &vao_); }

EffectPasses::~EffectPasses() {
    std::vector<Target*> all = {&targets_[0], &targets_[1]};
    for (OwnTarget& o : own_) all.push_back(&o.target);
    for (Target* t : all) {
        glDeleteFramebuffers(1, &t->fbo);
        glDeleteFramebuffers(1, &t->passFbo);
        glDeleteTextures(1, &t->color);
        glDeleteTextures(1, &t->depth);
    }
    glDeleteVertexArrays(1, &vao_);
}

void EffectPasses::depthRange(float nearValue, float farValue) const {
    // The float form is GLES's and desktop GL's only from 4.1 on; the double form desktop GL's.
    if (gl_.target == GlslTarget::Gles30) glDepthRangef(nearValue, farValue);
    else glDepthRange(nearValue, farValue);
}

bool EffectPasses::ensure(Target& t, int w, int h, bool filtered) {
    if (t.fbo && t.width == w && t.height == h) return true;
    if (t.failedWidth == w && t.failedHeight == h) return false;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenFramebuffers(1, &t.passFbo);
        glGenTextures(1, &t.color);
        glGenTextures(1, &t.depth);
    }
    t.width = w;
    t.height = h;
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // A picture of the screen's size is read texel for texel: unfiltered reads give the same
    // colours at pixel centres and cost a software renderer far less.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Depth textures are sampled unfiltered (GLES 3.0 filters none).
    glBindTexture(GL_TEXTURE_2D, t.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, w, h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, t.passFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        log().error("renderer: no off-screen picture of " + std::to_string(w) + "x" + std::to_string(h) +
                    " (image effects are skipped)");
        t.failedWidth = w;
        t.failedHeight = h;
        t.width = t.height = 0;
    }
    return complete;
}

void EffectPasses::bindReads(Program& p, const PlannedPass& pass, const CameraView& v, GLuint picture, GLuint depth) {
    int unit = 0;
    applyMaterial(p, *pass.material, gl_.textures, gl_.volumes, unit);
    std::string name;
    for (const PassRead& r : pass.reads) {
        name.assign(r.name);
        if (GLint l = p.loc(name); l >= 0) {
            GLuint texture = 0;
            switch (r.source) {
            case PassSource::Picture: texture = picture; break;
            case PassSource::SceneDepth: texture = depth; break;
            case PassSource::Nothing: texture = gl_.textures.get(gl_.textures.white()); break;
            case PassSource::Own:
                texture = r.slot >= 0 && size_t(r.slot) < ownTextures_.size() ? ownTextures_[size_t(r.slot)] : 0;
                if (!texture) texture = gl_.textures.get(gl_.textures.nothingOver());
                break;
            }
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, texture);
            glUniform1i(l, unit);
        }
        ++unit;
        if (r.width > 0)
            if (GLint l = p.loc(name + "_TexelSize"); l >= 0)
                glUniform4f(l, 1.0f / float(r.width), 1.0f / float(r.height), float(r.width), float(r.height));
    }
    if (GLint l = p.loc("uViewProj"); l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, &v.viewProj[0][0]);
    if (GLint l = p.loc("uFrustumCorners"); l >= 0) {
        Mat4 rays(0.0f);
        for (int k = 0; k < 4; ++k) rays[k] = Vec4(v.cornerRays[k], 0.0f);
        glUniformMatrix4fv(l, 1, GL_FALSE, &rays[0][0]);
    }
    if (GLint l = p.loc("uEye"); l >= 0) glUniform3fv(l, 1, &v.eye.x);
}

EffectPasses::Target& EffectPasses::ownTarget(int slot, int w, int h) {
    for (OwnTarget& o : own_)
        if (o.slot == slot && ((o.target.width == w && o.target.height == h) ||
                               (o.target.failedWidth == w && o.target.failedHeight == h)))
            return o.target;
    // None of this size: one of another size is made again only where this slot already has
    // two (a picture of the screen's size follows the screen), so that sizes stop piling up.
    int ofSlot = 0;
    for (const OwnTarget& o : own_) ofSlot += o.slot == slot;
    if (ofSlot >= 2)
        for (OwnTarget& o : own_)
            if (o.slot == slot) return o.target;
    own_.push_back({slot, {}});
    return own_.back().target;
}

GLuint EffectPasses::drawPicture(const PlannedPass& pass, const CameraView& v, GLuint picture, GLuint depth) {
    Program* p = gl_.programs.get(*pass.material->shader());
    Target& target = ownTarget(pass.slot, pass.width, pass.height);
    if (!p || !ensure(target, pass.width, pass.height, true)) return 0;  // left out when it does not compile
    glBindFramebuffer(GL_FRAMEBUFFER, target.passFbo);
    glViewport(0, 0, pass.width, pass.height);
    if (pass.clear) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    beginScissor(pass.scissor);
    glUseProgram(p->id);
    bindReads(*p, pass, v, picture, depth);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_SCISSOR_TEST);
    ++gl_.stats.drawCalls;
    return target.color;
}

bool EffectPasses::beginChain(const CameraView& v) {
    const int w = v.plan.width, h = v.plan.height;
    if (!ensure(targets_[0], w, h)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, targets_[0].fbo);
    if (!v.clear) {
        // Over what the cameras before it drew, as on the screen.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, targets_[0].fbo);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    return true;
}

void EffectPasses::runChain(const CameraView& v) {
    const PassPlan& plan = v.plan;
    const int w = plan.width, h = plan.height;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(vao_);
    ownTextures_.assign(size_t(plan.slots), 0);
    size_t src = 0;
    const size_t n = plan.effects.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t dst = 1 - src;
        // Without a second picture this pass is the last: the rest of the chain is left out.
        const bool toScreen = i + 1 == n || !ensure(targets_[dst], w, h);
        const PlannedEffect& e = plan.effects[i];
        Program* p = gl_.programs.get(*e.pass.material->shader());
        if (!p) {
            // A pass that does not compile (reported once) is left out of the chain.
            if (!toScreen) continue;
            blit(targets_[src].fbo, 0, w, h);
            break;
        }
        // An overlay blends over the picture inside its region: before the last pass, one that
        // reads none of the picture's colours is drawn into the picture itself (its colour only,
        // so the depth it reads is never the target's), sparing a copy of the whole screen.
        // Otherwise the picture is copied to the pass's output and the overlay drawn over that.
        const bool inPlace = e.copyThrough && !toScreen && p && p->loc("_MainTex") < 0;
        const GLuint out = toScreen ? 0 : inPlace ? targets_[src].passFbo : targets_[dst].passFbo;
        if (e.copyThrough) {
            if (!inPlace) blit(targets_[src].fbo, out, w, h);
            if (!e.drawn) {
                if (toScreen) break;
                if (!inPlace) src = dst;
                continue;
            }
        }
        // The effect's own pictures first; they read the scene's depth, drawn into the first picture.
        for (const PlannedPass& pic : e.pictures)
            ownTextures_[size_t(pic.slot)] = drawPicture(pic, v, targets_[src].color, targets_[0].depth);
        glBindFramebuffer(GL_FRAMEBUFFER, out);
        glViewport(0, 0, w, h);
        beginScissor(e.pass.scissor);
        beginBlend(e.pass.blend);
        glUseProgram(p->id);
        bindReads(*p, e.pass, v, targets_[src].color, targets_[0].depth);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        ++gl_.stats.drawCalls;
        if (toScreen) break;
        if (!inPlace) src = dst;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
}

void EffectPasses::drawPictures(const CameraView& v) {
    const GLuint far = gl_.textures.get(gl_.textures.white());  // the depth everywhere: nothing drawn
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(vao_);
    ownTextures_.assign(size_t(v.plan.slots), 0);
    for (const PlannedEffect& e : v.plan.effects)
        if (e.drawn)
            for (const PlannedPass& pic : e.pictures) ownTextures_[size_t(pic.slot)] = drawPicture(pic, v, far, far);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void EffectPasses::laySky(const CameraView& v) {
    const GLuint far = gl_.textures.get(gl_.textures.white());
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LESS);
    depthRange(kSkyDepth, kSkyDepth);
    glBindVertexArray(vao_);
    for (const PlannedEffect& e : v.plan.effects) {
        if (!e.drawn) continue;
        Program* p = gl_.programs.get(*e.pass.material->shader());
        if (!p) continue;  // reported once; the picture stays as drawn
        beginScissor(e.pass.scissor);
        beginBlend(e.pass.blend);
        glUseProgram(p->id);
        bindReads(*p, e.pass, v, far, far);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++gl_.stats.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    depthRange(0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(0);
}

}  // namespace eng
