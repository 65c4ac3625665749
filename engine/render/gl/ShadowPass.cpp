// The shadow pass.
#include "ShadowPass.h"

#include <string>

#include "core/Log.h"

namespace eng {
namespace {

// Renders the sun's shadow casters into a depth texture that the scene draw later reads as a
// comparison. draw() sizes the map through ensure(), then sends the plain batches and the skinned
// ones, each with its own variant of the shadow shader. It runs before the cameras and after the
// bones are uploaded, as it takes the bone texture as an argument. It shares the meshes' vertex
// arrays and instance buffers with the scene draw, so attribute pointers it moves must be set
// again there.
constexpr int kBoneUnit = 15;  // as the scene draw's

}  // namespace

ShadowPass::ShadowPass(GlStorages& gl) : gl_(gl) {
    std::string error;
    shader_ = Shader::find("shaders/shadow.glsl", error);
    // The shader stays null and draw() then does nothing, so the renderer goes on without shadows.
    if (!shader_) log().error("renderer: " + error + " (no shadows)");
}

ShadowPass::~ShadowPass() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteTextures(1, &depth_);
}

void ShadowPass::ensure(int size) {
    if (depth_ && size_ == size) return;
    if (!depth_) glGenTextures(1, &depth_);
    size_ = size;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Read as a comparison, filtered: each read compares the four nearest texels and blends.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A read returns the result of comparing instead of the depth: lit where the reference is less
    // than or equal to the stored value.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (size == 1) {
        // The stand-in before any map: far everywhere, so nothing is in shadow.
        const GLuint far = 0xffffffffu;
        // The largest unsigned value is read as depth 1.0, which no reference within 0 to 1
        // exceeds.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &far);
        return;
    }
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has no colour attachment, so colour drawing and reading are both switched
    // off for it.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log().error("renderer: no shadow map of " + std::to_string(size) + " texels a side (no shadows)");
        // Nothing resets this, so draw() returns early from now on and the error is logged once.
        failed_ = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

GLuint ShadowPass::texture() {
    // Gives the scene draw a valid texture to bind even if no shadow has ever been drawn.
    if (!depth_) ensure(1);
    return depth_;
}

void ShadowPass::draw(const ShadowView& sv, GLuint bones) {
    if (!sv.on || failed_ || !shader_) return;
    ensure(sv.size);
    // Checked again because ensure() may have failed just now, at the first use of this size.
    if (failed_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, sv.size, sv.size);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The clear below obeys the depth mask, so writing has to be on before it.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The faces turned away from the light: a lit surface is then never compared with itself
    // (no speckled self-shadow), and a plain floor, which has no back, costs nothing.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);

    // With no batches the program isn't even asked for, so its compiling waits until there is
    // something to draw.
    if (Program* p = sv.meshBatches.empty() ? nullptr : gl_.programs.get(*shader_)) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->loc("uViewProj"), 1, GL_FALSE, &sv.viewProj[0][0]);
        glBindBuffer(GL_ARRAY_BUFFER, gl_.meshes.instances());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sv.instances.size() * sizeof(float)), sv.instances.data(),
                     GL_STREAM_DRAW);
        // The record size is this pass's own, so offsets here can't be exchanged with those of the
        // camera views.
        const GLsizei stride = ShadowView::floatsPerInstance * sizeof(float);
        for (const DrawBatch& b : sv.meshBatches) {
            const DrawItem& it = sv.meshes[b.first];
            MeshGpu* gpu = gl_.meshes.get(*it.mesh);
            if (!gpu) continue;
            glBindVertexArray(gpu->vao);
            // Each attribute pointer records the buffer bound at that moment, so the instance
            // buffer is bound again after the mesh lookup.
            glBindBuffer(GL_ARRAY_BUFFER, gl_.meshes.instances());
            // The first instance is chosen by moving the pointers: a batch starting at item 3
            // begins three whole records into the buffer.
            const size_t base = b.first * ShadowView::floatsPerInstance * sizeof(float);
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
            // The normal matrix's attributes are not read here; pointed inside the buffer.
            for (GLuint c = 0; c < 3; ++c)
                glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
            // Pointed at this pass's own layout: the scene's draw must point them again.
            gpu->instanceBase = MeshGpu::kNoInstanceBase;
            const SubMesh& sm = (*it.mesh)->subMeshes[size_t(it.subMesh)];
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(size_t(sm.indexStart) * sizeof(std::uint32_t)),
                                    GLsizei(b.count));
            ++gl_.stats.drawCalls;
            gl_.stats.sent(long(sm.indexCount / 3) * long(b.count));
        }
    }
    // Skinned casters are left out when there is no bone texture, which is 0 until a frame has had
    // bones.
    if (Program* p = sv.skinnedBatches.empty() || !bones ? nullptr : gl_.programs.get(*shader_, ShaderVariant::Skinned)) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->loc("uViewProj"), 1, GL_FALSE, &sv.viewProj[0][0]);
        glActiveTexture(GL_TEXTURE0 + kBoneUnit);
        glBindTexture(GL_TEXTURE_2D, bones);
        glUniform1i(p->loc("uBones"), kBoneUnit);
        boneBases_.resize(sv.skinned.size());
        // Entry i is the first bone of skinned item i, so a batch's entries lie together from its
        // first index.
        for (size_t i = 0; i < sv.skinned.size(); ++i) boneBases_[i] = float(sv.skinned[i].boneFirst);
        glBindBuffer(GL_ARRAY_BUFFER, gl_.meshes.boneBases());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(boneBases_.size() * sizeof(float)), boneBases_.data(), GL_STREAM_DRAW);
        for (const DrawBatch& b : sv.skinnedBatches) {
            const DrawItem& it = sv.skinned[b.first];
            MeshGpu* gpu = gl_.meshes.get(*it.mesh);
            if (!gpu || !gpu->bones) continue;
            glBindVertexArray(gpu->vao);
            glBindBuffer(GL_ARRAY_BUFFER, gl_.meshes.boneBases());
            // Set for each batch, and again by the scene draw for its own, so no remembered offset
            // has to be cleared as for the plain meshes.
            glVertexAttribPointer(13, 1, GL_FLOAT, GL_FALSE, sizeof(float), reinterpret_cast<void*>(b.first * sizeof(float)));
            const SubMesh& sm = (*it.mesh)->subMeshes[size_t(it.subMesh)];
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(size_t(sm.indexStart) * sizeof(std::uint32_t)),
                                    GLsizei(b.count));
            ++gl_.stats.drawCalls;
            gl_.stats.sent(long(sm.indexCount / 3) * long(b.count));
        }
    }
    glBindVertexArray(0);
    // Culling and depth test go back to what the scene draw uses. The viewport still has the map's
    // size, so the caller must set its own.
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace eng
