// The scene draw: opaque and skinned runs through one loop, then the blended items.
#include "SceneDraw.h"

#include <algorithm>

#include "render/Camera.h"

namespace eng {
namespace {

// Draws one camera view from the frame's render list, and uploads the bone matrices that its
// skinned items read. uploadBones() has to run before draw(), since without a bone texture the
// skinned runs are skipped. draw() fills the instance buffer once, splits the sorted batches by
// kind and passes each part to drawRuns(), which changes program, material and vertex array only
// where neighbouring runs differ; drawBlended() ends the view with sprites and particle quads. A
// batch's first index counts items and instance records alike, so the two arrays must stay in the
// same order.
constexpr int kBoneTexelsPerRow = 1024;
constexpr int kTexelsPerBone = 3;
constexpr int kBoneUnit = 15;    // above any material's textures
constexpr int kShadowUnit = 14;  // the sun's shadow map, below the bones

}  // namespace

SceneDraw::SceneDraw(GlStorages& gl, ShadowPass& shadows, ShaderPtr lit, ShaderPtr unlit)
    : gl_(gl), shadows_(shadows), lit_(std::move(lit)), unlit_(std::move(unlit)), quad_(primitives::quad()) {}

SceneDraw::~SceneDraw() {
    if (boneTexture_) glDeleteTextures(1, &boneTexture_);
}

void SceneDraw::uploadBones(const RenderList& list) {
    // With no bones this frame the texture is left as it was, or not made at all; drawRuns()
    // checks for the second case.
    if (list.bones.empty()) return;
    const size_t texels = list.bones.size() * kTexelsPerBone;
    // Rounded up to whole rows: 400 matrices are 1200 texels, and (1200 + 1023) / 1024 gives 2
    // rows.
    const int rows = int((texels + kBoneTexelsPerRow - 1) / kBoneTexelsPerRow);
    if (!boneTexture_) glGenTextures(1, &boneTexture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, boneTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (rows > boneRows_) {
        // At least doubled, so a slowly growing palette doesn't allocate anew each frame: going
        // from 2 rows to 3 makes room for 4. The old contents are lost, which does no harm as the
        // whole palette is written below.
        boneRows_ = std::max(rows, boneRows_ * 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kBoneTexelsPerRow, boneRows_, 0, GL_RGBA, GL_FLOAT, nullptr);
        // The default minifying filter expects mip levels, and this texture has only one. Nearest
        // also keeps the numbers of neighbouring bones from being mixed.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // The matrices' first three rows, then whole rows of the texture and the part of the last.
    boneTexels_.resize(texels * 4);
    float* t = boneTexels_.data();
    for (const Mat4& m : list.bones)
        for (int r = 0; r < 3; ++r, t += 4) {
            // Matrices are indexed column first, so this gathers row r across the four columns,
            // with the translation part in the fourth number. The row left out is 0 0 0 1 for an
            // affine matrix.
            t[0] = m[0][r];
            t[1] = m[1][r];
            t[2] = m[2][r];
            t[3] = m[3][r];
        }
    // With 1200 texels, one full row goes up first, then 176 texels into row 1, read from float
    // 4096 of the array. A single rectangle of 2 rows would read past the end of the data.
    const int full = int(texels / kBoneTexelsPerRow);
    const float* data = boneTexels_.data();
    if (full > 0) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kBoneTexelsPerRow, full, GL_RGBA, GL_FLOAT, data);
    if (const int rest = int(texels % kBoneTexelsPerRow); rest > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, full, rest, 1, GL_RGBA, GL_FLOAT,
                        data + size_t(full) * kBoneTexelsPerRow * 4);
}

// Uniform values belong to the program, so they are sent again whenever drawRuns() changes it.
// Those set without a test may be absent too, as GL ignores location -1; the tests on the others
// only save the calls.
void SceneDraw::setLight(Program& p, const CameraView& v, const RenderList& list) {
    const SceneLight& light = list.light;
    const ShadowView& shadow = list.shadow;
    glUniform3fv(p.loc("uLightDir"), 1, &light.direction.x);
    glUniform3fv(p.loc("uLightColor"), 1, &light.color.x);
    glUniform3fv(p.loc("uAmbient"), 1, &light.ambient.x);
    if (GLint l = p.loc("uGroundAmbient"); l >= 0) glUniform3fv(l, 1, &light.groundAmbient.x);
    if (GLint l = p.loc("uSkyHorizon"); l >= 0) glUniform3fv(l, 1, &light.horizon.x);
    if (GLint l = p.loc("uSkyZenith"); l >= 0) glUniform3fv(l, 1, &light.zenith.x);
    if (GLint l = p.loc("uFog"); l >= 0)
        glUniform4f(l, light.fogStart, 1.0f / (light.fogEnd - light.fogStart), light.fogMax, light.exposure);
    if (GLint l = p.loc("uEye"); l >= 0) glUniform3fv(l, 1, &v.eye.x);
    if (GLint l = p.loc("uShadowMap"); l >= 0) {
        // Set even when shadows are off: a shadow sampler left on unit 0 would share it with an
        // ordinary colour sampler, and GL refuses a draw where two sampler types use one unit.
        glUniform1i(l, kShadowUnit);
        glUniformMatrix4fv(p.loc("uShadowLookup"), 1, GL_FALSE, &shadow.lookup[0][0]);
        // Strength, a texel of the map, the depth bias and 1 / the distance the shadows fade out by.
        if (shadow.on)
            glUniform4f(p.loc("uShadow"), shadow.strength, 1.0f / float(shadow.size), shadow.bias, 1.0f / shadow.distance);
        else
            glUniform4f(p.loc("uShadow"), 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// Expects the target framebuffer to be bound already. It sets the depth, culling and blend state
// it needs itself, because the shadow pass and drawBlended() leave some of it changed.
void SceneDraw::draw(const CameraView& v, const RenderList& list, int w, int h) {
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadows_.texture());
    glViewport(0, 0, w, h);
    if (v.clear) {
        glClearColor(v.clearColor.r, v.clearColor.g, v.clearColor.b, v.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a surface lying exactly on the far plane still shows over a freshly
    // cleared buffer.
    glDepthFunc(GL_LEQUAL);
    // Left-handed space: a face is seen from its front when its corners run clockwise.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // All of the view's instance records go up at once; each batch later reads its own stretch by
    // offset.
    if (!v.instances.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, gl_.meshes.instances());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.instances.size() * sizeof(float)), v.instances.data(),
                     GL_STREAM_DRAW);
    }
    // The skinned runs go before the backgrounds (sorted last), so that those shade only what
    // nothing covers.
    // The see-through runs (sorted after those) go last, blended, after the skinned runs too.
    const auto background = std::find_if(v.batches.begin(), v.batches.end(), [&](const DrawBatch& b) {
        const Shader* s = v.opaque[b.first].shader;
        return s->background() || s->transparent();
    });
    const auto seeThrough = std::find_if(background, v.batches.end(), [&](const DrawBatch& b) {
        return v.opaque[b.first].shader->transparent();
    });
    const std::span<const DrawBatch> all(v.batches);
    // With 10 batches, the first background at 6 and the first see-through at 8, front is 6, back
    // is 2 and the last two are blended.
    const size_t front = size_t(background - v.batches.begin());
    const size_t back = size_t(seeThrough - background);
    drawRuns(v, list, v.opaque, all.first(front), false);
    drawRuns(v, list, v.skinned, v.skinnedBatches, true);
    drawRuns(v, list, v.opaque, all.subspan(front, back), false);
    if (front + back < all.size()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // See-through surfaces are still tested against the depth buffer but don't write to it, so
        // they can't hide one another. The mask must be switched on again afterwards, because
        // glClear obeys it and the next camera's depth would not be cleared.
        glDepthMask(GL_FALSE);
        drawRuns(v, list, v.opaque, all.subspan(front + back), false);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    drawBlended(v);
}

// The cur... variables mirror what is bound in GL, so neighbouring runs with the same shader,
// material or mesh skip the rebinding. They start at null, which makes the first run set
// everything.
void SceneDraw::drawRuns(const CameraView& v, const RenderList& list, const std::vector<DrawItem>& items,
                         std::span<const DrawBatch> runs, bool skinned) {
    if (runs.empty()) return;
    if (skinned) {
        // No palette has been uploaded yet, so there is nothing to pose these meshes with.
        if (!boneTexture_) return;
        glActiveTexture(GL_TEXTURE0 + kBoneUnit);
        glBindTexture(GL_TEXTURE_2D, boneTexture_);
        boneBases_.resize(items.size());
        // One entry per item in item order, so a batch finds its entries at its own first index.
        for (size_t i = 0; i < items.size(); ++i) boneBases_[i] = float(items[i].boneFirst);
        glBindBuffer(GL_ARRAY_BUFFER, gl_.meshes.boneBases());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(boneBases_.size() * sizeof(float)), boneBases_.data(),
                     GL_STREAM_DRAW);
    }
    const Shader* curShader = nullptr;
    const Material* curMat = nullptr;
    const Mesh* curMesh = nullptr;
    Program* p = nullptr;
    bool instanced = false;
    for (const DrawBatch& b : runs) {
        const DrawItem& it = items[b.first];
        // The program changes with the shader, and (plain items) with the material where one
        // has a main texture and the next has none.
        Program* want = it.shader == curShader && (skinned || it.material == curMat) ? p
                        : skinned ? gl_.programs.skinned(*it.shader, lit_.get())
                                  : gl_.programs.forMaterial(*it.shader, *it.material);
        // The program is compared as well as the shader, since one shader may give a textured and
        // an untextured program for neighbouring materials.
        if (it.shader != curShader || want != p) {
            curShader = it.shader;
            p = want;
            if (p) {
                glUseProgram(p->id);
                glUniformMatrix4fv(p->loc("uViewProj"), 1, GL_FALSE, &v.viewProj[0][0]);
                setLight(*p, v, list);
                if (skinned) glUniform1i(p->loc("uBones"), kBoneUnit);
                else instanced = p->instanced();
            }
            // The new program hasn't received this material's values, so they must be applied even
            // if the material is unchanged.
            curMat = nullptr;
        }
        // A shader that failed to compile loses only its own runs; the rest of the view is still
        // drawn.
        if (!p) continue;
        MeshGpu* gpu = gl_.meshes.get(*it.mesh);
        // A mesh without bone data can't feed the skinned program, so its run is skipped.
        if (!gpu || (skinned && !gpu->bones)) continue;
        if (it.material != curMat) {
            int unit = 0;
            applyMaterial(*p, *it.material, gl_.textures, gl_.volumes, unit);
            curMat = it.material;
        }
        const Mesh* drawMesh = it.mesh->get();
        // Runs over several submeshes of one mesh share a vertex array and differ only in their
        // index range.
        if (drawMesh != curMesh) {
            glBindVertexArray(gpu->vao);
            curMesh = drawMesh;
        }
        const SubMesh& sm = drawMesh->subMeshes[size_t(it.subMesh)];
        // GL takes a byte offset into the index buffer here: an indexStart of 300 becomes 1200.
        const void* first = reinterpret_cast<void*>(size_t(sm.indexStart) * sizeof(std::uint32_t));
        if (skinned) {
            // Each instance with its own first bone.
            glBindBuffer(GL_ARRAY_BUFFER, gl_.meshes.boneBases());
            // This draw call has no argument for a first instance, so the attribute itself is
            // moved: a batch starting at item 5 reads from byte 20.
            glVertexAttribPointer(13, 1, GL_FLOAT, GL_FALSE, sizeof(float),
                                  reinterpret_cast<void*>(b.first * sizeof(float)));
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT, first, GLsizei(b.count));
            ++gl_.stats.drawCalls;
        } else if (instanced) {
            // The instance attributes of this mesh's vertex array, pointed at this batch (a mesh
            // drawn in one batch a frame keeps its pointers: seven calls a batch cost a web page).
            const GLsizei stride = CameraView::floatsPerInstance * sizeof(float);
            const size_t base = b.first * CameraView::floatsPerInstance * sizeof(float);
            // The pointers live in the vertex array and stay valid when the buffer is refilled,
            // since it remains the same GL object. Only a new offset needs them set again; the
            // shadow pass clears the remembered one after using its own layout.
            if (gpu->instanceBase != base) {
                glBindBuffer(GL_ARRAY_BUFFER, gl_.meshes.instances());
                for (GLuint c = 0; c < 4; ++c)
                    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                          reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
                // An instance record holds the model matrix in floats 0 to 15 and the normal
                // matrix in 16 to 24, so the normal matrix's second column starts at float 19,
                // byte 76.
                for (GLuint c = 0; c < 3; ++c)
                    glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, stride,
                                          reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
                gpu->instanceBase = base;
            }
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT, first, GLsizei(b.count));
            ++gl_.stats.drawCalls;
        } else {
            // One draw per item, its placement in uniforms.
            for (size_t k = 0; k < b.count; ++k) {
                // Reads the record that the instanced path would fetch from the buffer, here from
                // the array in memory.
                const float* inst = &v.instances[(b.first + k) * CameraView::floatsPerInstance];
                glUniformMatrix4fv(p->loc("uModel"), 1, GL_FALSE, inst);
                glUniformMatrix3fv(p->loc("uNormalMatrix"), 1, GL_FALSE, inst + 16);
                glDrawElements(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT, first);
                ++gl_.stats.drawCalls;
            }
        }
        gl_.stats.meshesDrawn += int(b.count);
        // Counted in triangles: 36 indices drawn for 10 instances add 120.
        gl_.stats.sent(long(sm.indexCount / 3) * long(b.count));
    }
}

// Draws the items in the order the list gives them, without sorting; as depth isn't written, that
// order decides what lies on top.
void SceneDraw::drawBlended(const CameraView& v) {
    if (v.blended.empty()) return;
    Program* sp = unlit_ ? gl_.programs.get(*unlit_) : nullptr;
    MeshGpu* q = gl_.meshes.get(quad_);
    if (!sp || !q) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // sprites show from both sides
    glUseProgram(sp->id);
    glUniformMatrix4fv(sp->loc("uViewProj"), 1, GL_FALSE, &v.viewProj[0][0]);
    glBindVertexArray(q->vao);
    for (const DrawItem& it : v.blended) {
        switch (it.kind) {
        case DrawKind::Sprite:
            glUniformMatrix4fv(sp->loc("uModel"), 1, GL_FALSE, &it.model[0][0]);
            glUniform4fv(sp->loc("_Color"), 1, &it.color.x);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, gl_.textures.get(it.texture ? *it.texture : gl_.textures.white()));
            glUniform1i(sp->loc("_MainTex"), 0);
            // Six indices are the quad's two triangles. Its vertex array stays bound from one
            // sprite to the next.
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
            ++gl_.stats.drawCalls;
            break;
        case DrawKind::Quads:
            // A particle system: its quads in one mesh, one draw call.
            if (MeshGpu* g = it.mesh ? gl_.meshes.get(*it.mesh) : nullptr) {
                // Particle quads get no placement or tint of their own here, so the matrix is the
                // identity and the colour white.
                const Mat4 one(1.0f);
                const Vec4 white4(1.0f);
                glUniformMatrix4fv(sp->loc("uModel"), 1, GL_FALSE, &one[0][0]);
                glUniform4fv(sp->loc("_Color"), 1, &white4.x);
                glActiveTexture(GL_TEXTURE0);
                // Both the pointer and the texture it points to may be empty; either way white is
                // used.
                const bool pictured = it.texture && *it.texture;
                glBindTexture(GL_TEXTURE_2D, gl_.textures.get(pictured ? *it.texture : gl_.textures.white()));
                glUniform1i(sp->loc("_MainTex"), 0);
                // Additive quads add their colour times alpha, so a dark or clear texel adds nothing.
                if (it.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                glBindVertexArray(g->vao);
                glDrawElements(GL_TRIANGLES, GLsizei((*it.mesh)->indices.size()), GL_UNSIGNED_INT, nullptr);
                // Sprites later in the list expect the quad's vertex array and ordinary blending,
                // so both are put back.
                glBindVertexArray(q->vao);
                if (it.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                ++gl_.stats.drawCalls;
            }
            break;
        case DrawKind::Mesh:
        case DrawKind::Skinned:
            break;  // opaque only
        }
    }
    // Culling stays off here, and draw() enables it again for the next view.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace eng
