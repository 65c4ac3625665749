// 3D textures with their mipmap chain: made by the GL for 8-bit volumes (on the CPU where the GL
// is a software renderer), on the CPU for float ones (GLES 3.0 cannot make it for float volumes
// itself).
#include <algorithm>

#include "Storages.h"
#include "render/VolumeMipmaps.h"

namespace eng {

Volumes::~Volumes() {
    for (auto& [k, t] : volumes_) glDeleteTextures(1, &t.id);
}

GLuint Volumes::get(const Texture3DPtr& t) {
    if (!t || t->texelCount() == 0) return 0;
    Gpu& g = volumes_[t.get()];
    if (g.owner.lock() != t) g = Gpu{t, 0, g.id};
    if (g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_3D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool linear = t->filter == TextureFilter::Linear;
    const bool gles = target_ == GlslTarget::Gles30;
    const GLint floatFormat = gles ? GL_RGBA16F : GL_RGBA32F;
    if (t->mipmaps && t->format() == TexelFormat::Rgba8) {
        // 8-bit volumes are sent as they are and the GL makes their mipmaps (RGBA8 is filterable
        // and renderable on every GL we target), instead of a float copy filtered on the CPU.
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, t->width(), t->height(), t->depth(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->bytes().data());
        int levels = 1;
        if (cpuMipmaps) {
            for (const ByteLevel& l : byteMipmaps(t->width(), t->height(), t->depth(), t->bytes().data()))
                glTexImage3D(GL_TEXTURE_3D, levels++, GL_RGBA8, l.width, l.height, l.depth, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             l.texels.data());
        } else {
            glGenerateMipmap(GL_TEXTURE_3D);
            for (int n = std::max({t->width(), t->height(), t->depth()}); n > 1; n /= 2) ++levels;
        }
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    } else if (!t->mipmaps) {
        if (t->format() == TexelFormat::Rgba8)
            glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, t->width(), t->height(), t->depth(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         t->bytes().data());
        else
            glTexImage3D(GL_TEXTURE_3D, 0, floatFormat, t->width(), t->height(), t->depth(), 0, GL_RGBA, GL_FLOAT,
                         t->floats().data());
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        const std::vector<VolumeLevel> levels = volumeMipmaps(*t);
        for (size_t l = 0; l < levels.size(); ++l) {
            const VolumeLevel& v = levels[l];
            glTexImage3D(GL_TEXTURE_3D, GLint(l), floatFormat, v.width, v.height, v.depth, 0, GL_RGBA, GL_FLOAT, v.texels.data());
        }
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, GLint(levels.size() - 1));
    }
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER,
                    t->mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                               : (linear ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, wrap);
    g.version = t->version();
    return g.id;
}

}  // namespace eng
