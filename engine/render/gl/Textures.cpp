// 2D textures (their mipmaps by the GL, or on the CPU where the GL is a software renderer),
// and a material's values put on a program.
#include "Storages.h"
#include "render/VolumeMipmaps.h"

namespace eng {

// Uploads pictures as RGBA8 textures when they are first asked for, and writes a material's
// properties to the uniforms of the program in use. Textures::get keeps one GL texture per picture
// and sends the pixels again only when the picture's version has changed. applyMaterial calls it
// for 2D pictures, handing out texture units from 0 upward. The constructor only prepares the two
// built-in texels, which are uploaded through get like other pictures.
Textures::Textures() {
    white_ = std::make_shared<Texture2D>(1, 1, Vec4(1.0f));
    white_->mipmaps = false;
    white_->filter = TextureFilter::Nearest;
    nothingOver_ = std::make_shared<Texture2D>(1, 1, Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    nothingOver_->mipmaps = false;
}

Textures::~Textures() {
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
}

GLuint Textures::get(const TexturePtr& t) {
    if (!t || t->width() <= 0 || t->height() <= 0) return get(white_);
    Gpu& g = textures_[t.get()];
    // The map is keyed by address, and a new picture can get the address of a dead one. The owner
    // check catches that: version 0 forces an upload into the same GL name, so the name is not
    // lost. This counts on a picture's own version never being 0.
    if (g.owner.lock() != t) g = Gpu{t, 0, g.id};
    if (g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
    const bool linear = t->filter == TextureFilter::Linear;
    if (t->mipmaps && cpuMipmaps) {
        int level = 1;
        // Level 0 was sent above, so the first picture here is level 1. The chain must run down to
        // 1 x 1 (4 x 2, 2 x 1, 1 x 1), or the texture is incomplete for a mipmap filter.
        for (const ByteLevel& l : byteMipmaps(t->width(), t->height(), 1, t->pixels().data()))
            glTexImage2D(GL_TEXTURE_2D, level++, GL_RGBA8, l.width, l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, l.texels.data());
    } else if (t->mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    t->mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                               : (linear ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t->version();
    return g.id;
}

void applyMaterial(Program& p, const Material& m, Textures& textures, Volumes& volumes, int& unit) {
    unit = 0;
    bool mainTex = false;
    for (const auto& [name, value] : m.properties()) {
        const GLint l = p.loc(name);
        // A property the program has no uniform for takes no unit: if the second of three textures
        // is skipped, the others get units 0 and 1.
        if (l < 0) continue;
        if (const float* f = std::get_if<float>(&value)) glUniform1f(l, *f);
        else if (const int* i = std::get_if<int>(&value)) glUniform1i(l, *i);
        else if (const MaterialColor* c = std::get_if<MaterialColor>(&value)) glUniform4fv(l, 1, &c->value.x);
        else if (const Vec4* v = std::get_if<Vec4>(&value)) glUniform4fv(l, 1, &v->x);
        else if (const Mat4* mm = std::get_if<Mat4>(&value)) glUniformMatrix4fv(l, 1, GL_FALSE, &(*mm)[0][0]);
        else if (const TexturePtr* t = std::get_if<TexturePtr>(&value)) {
            // The unit is selected before get is called: an upload binds to the active unit, and
            // would otherwise displace the texture of an earlier property.
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, textures.get(*t));
            glUniform1i(l, unit++);
            mainTex |= name == "_MainTex";
        } else if (const Texture3DPtr* v3 = std::get_if<Texture3DPtr>(&value)) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_3D, volumes.get(*v3));
            glUniform1i(l, unit++);
            mainTex |= name == "_MainTex";  // a volume named so is the main texture: no white picture over it
        }
    }
    if (!m.has("_Color"))
        if (GLint l = p.loc("_Color"); l >= 0) glUniform4f(l, 1, 1, 1, 1);
    // No light of its own unless set: another material's (a flashing figure's) is not kept.
    if (!m.has("_EmissionColor"))
        if (GLint l = p.loc("_EmissionColor"); l >= 0) glUniform4f(l, 0, 0, 0, 0);
    // Without this the sampler would keep the unit an earlier material gave it and read whatever
    // is bound there.
    if (!mainTex)
        if (GLint l = p.loc("_MainTex"); l >= 0) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, textures.get(textures.white()));
            glUniform1i(l, unit++);
        }
    // Shaders that can skip the texture read when there is no picture say so with uTextured.
    if (GLint l = p.loc("uTextured"); l >= 0) glUniform1i(l, mainTex ? 1 : 0);
}

}  // namespace eng
