// Vertex arrays and buffers of meshes.
#include <algorithm>
#include <cstring>

#include "Storages.h"
#include "core/Log.h"

namespace eng {

Meshes::Meshes() {
    glGenBuffers(1, &instanceVbo_);
    glGenBuffers(1, &boneBaseVbo_);
}

Meshes::~Meshes() {
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        if (m.bones) glDeleteBuffers(1, &m.bones);
    }
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &boneBaseVbo_);
}

MeshGpu* Meshes::get(const MeshPtr& m) {
    if (!m || m->positions.empty()) return nullptr;
    MeshGpu& g = meshes_[m.get()];
    if (g.owner.lock() != m) g = MeshGpu{m, 0, g.vao, g.vbo, g.ibo, g.bones};  // an old mesh at the same address
    if (g.version == m->version()) return &g;
    if (std::string bad = m->validate(); !bad.empty()) {
        log().error("mesh \"" + m->name + "\" not drawn: " + bad);
        g.version = m->version();
        return nullptr;
    }
    // Interleaved: position 3, normal 3, uv 2, colour 4.
    const size_t n = m->positions.size();
    std::vector<float>& v = scratch_;
    v.resize(n * 12);
    for (size_t i = 0; i < n; ++i) {
        float* d = &v[i * 12];
        const Vec3 p = m->positions[i];
        const Vec3 nn = m->normals.empty() ? Vec3(0, 1, 0) : m->normals[i];
        const Vec2 uv = m->uvs.empty() ? Vec2(0.0f) : m->uvs[i];
        const Vec4 c = m->colors.empty() ? Vec4(1.0f) : m->colors[i];
        const float tmp[12] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
        std::memcpy(d, tmp, sizeof tmp);
    }
    if (g.vao && g.vertexCount == n && g.indices == m->indices && !g.bones && m->boneWeights.empty()) {
        // Only the vertices changed (a mesh reshaped on the CPU each frame): rewrite them in place,
        // and keep such a mesh in a buffer meant for frequent writes. (A skinned mesh is uploaded
        // whole: its bone weights may have changed with its vertices.)
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        if (++g.rewrites == 2)
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_DYNAMIC_DRAW);
        else
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(v.size() * sizeof(float)), v.data());
        ++vertexRewrites_;
        g.version = m->version();
        m->ensureSubMesh();
        return &g;
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.vertexCount = n;
    g.indices = m->indices;
    g.rewrites = 0;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m->indices.size() * sizeof(std::uint32_t)), m->indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    const int sizes[4] = {3, 3, 2, 4};
    size_t offset = 0;
    for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
        offset += size_t(sizes[a]);
    }
    // Placement per instance (locations 4-7 the model matrix's columns, 8-10 the normal matrix's);
    // the pointers are set for an instanced draw from another place than the last one.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint a = 4; a <= 10; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, a < 8 ? 4 : 3, GL_FLOAT, GL_FALSE, 25 * sizeof(float), nullptr);
        glVertexAttribDivisor(a, 1);
    }
    g.instanceBase = MeshGpu::kNoInstanceBase;  // (those are placeholders, not a batch's columns)
    // Bone indices and weights for skinned meshes (as floats: every GL takes them so).
    if (m->boneWeights.size() == n) {
        if (!g.bones) glGenBuffers(1, &g.bones);
        std::vector<float> b(n * 8);
        for (size_t i = 0; i < n; ++i) {
            const BoneWeight& w = m->boneWeights[i];
            for (int k = 0; k < 4; ++k) {
                b[i * 8 + size_t(k)] = float(std::max(w.bone[size_t(k)], 0));
                b[i * 8 + 4 + size_t(k)] = w.weight[size_t(k)];
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, g.bones);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.size() * sizeof(float)), b.data(), GL_STATIC_DRAW);
        for (GLuint a = 11; a <= 12; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<void*>((a - 11) * 4 * sizeof(float)));
        }
        // The first bone per instance; the pointer is set for each draw.
        glBindBuffer(GL_ARRAY_BUFFER, boneBaseVbo_);
        glEnableVertexAttribArray(13);
        glVertexAttribPointer(13, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
        glVertexAttribDivisor(13, 1);
    } else {
        for (GLuint a = 11; a <= 13; ++a) glDisableVertexAttribArray(a);
    }
    glBindVertexArray(0);
    g.version = m->version();
    m->ensureSubMesh();
    return &g;
}

}  // namespace eng
