// The widget pass.
#include "WidgetPass.h"

namespace eng {

// Draws the frame's widgets over the screen from one vertex buffer. gather fills the list, and
// draw lays out and sends whatever was gathered last, so gather comes first in each frame. The
// vertex layout is recorded once, in the constructor; draw then only refills the buffer.
WidgetPass::WidgetPass(GlStorages& gl, ShaderPtr widgetShader) : gl_(gl), shader_(std::move(widgetShader)) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Position 2, uv 2, colour 4.
    const GLsizei stride = GLsizei(WidgetGeometry::floatsPerVertex * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
}

WidgetPass::~WidgetPass() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

const WidgetList& WidgetPass::gather(World& world, int sw, int sh) {
    widgets_.items.clear();
    if (source_) source_(widgets_);
    else widgetlist::fromWorld(world, sw, sh, widgets_);
    return widgets_;
}

void WidgetPass::draw(FontAtlas& font, const std::function<void()>& ensureFont, int sw, int sh) {
    if (widgets_.items.empty()) return;
    ensureFont();
    // This only looks the program up, so nothing is drawn until the shader has been compiled
    // elsewhere.
    Program* p = shader_ ? gl_.programs.compiled(*shader_) : nullptr;
    if (!p) return;
    geometry_.layout(widgets_, font);
    glViewport(0, 0, sw, sh);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha adds up as coverage: half-transparent over opaque gives 0.5 + 1 x 0.5 = 1, where
    // GL_SRC_ALPHA as the source factor would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(p->id);
    glUniform2f(p->loc("uScreen"), float(sw), float(sh));
    glUniform1i(p->loc("_MainTex"), 0);
    glBindVertexArray(vao_);
    // Binding the vertex array does not bring back the buffer binding that glBufferData writes
    // through.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::vector<float>& verts = geometry_.vertices;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
    for (const WidgetGeometry::Run& b : geometry_.runs) {
        // get may upload and bind a texture, so unit 0 has to be active first.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, gl_.textures.get(b.texture));
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
        ++gl_.stats.drawCalls;
        ++gl_.stats.guiDraws;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace eng
