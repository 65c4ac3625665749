// The OpenGL renderer. GL is reached through libepoxy; Dear ImGui draws through its OpenGL3
// backend, which loads its own GL entry points.
#include "render/Renderer.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "render/Camera.h"
#include "render/ImageEffect.h"
#include "render/MeshRenderer.h"
#include "render/RenderList.h"
#include "render/RenderScene.h"
#include "screen/Gui.h"
#include "screen/Screen.h"

namespace eng {
namespace {

constexpr float kGuiFontBase = 48.0f;  // ImGui's atlas is baked at this size and scaled per call

struct Program {
    GLuint id = 0;
    std::map<std::string, GLint> locations;
    GLint loc(const std::string& name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        return locations[name] = glGetUniformLocation(id, name.c_str());
    }
};

struct MeshGpu {
    std::weak_ptr<Mesh> owner;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint bones = 0;  // bone indices and weights (locations 11 and 12), for skinned meshes
    size_t vertexCount = 0;                // what the buffers hold
    std::vector<std::uint32_t> indices;    // kept to tell a change of shape from moved vertices
    int rewrites = 0;                      // vertex-only updates so far
};

// The frame's bone palette as a float texture: three texels a matrix (the first three rows of
// an affine matrix; the fourth is 0, 0, 0, 1), this many texels a row (a matrix may run on into
// the next row).
constexpr int kBoneTexelsPerRow = 1024;
constexpr int kTexelsPerBone = 3;

struct TextureGpu {
    std::weak_ptr<Texture2D> owner;
    std::uint64_t version = 0;
    GLuint id = 0;
};

struct Texture3DGpu {
    std::weak_ptr<Texture3D> owner;
    std::uint64_t version = 0;
    GLuint id = 0;
};

// An off-screen picture: a colour texture and a depth texture (image-effect passes read the
// scene's depth). Passes draw through `passFbo`, the colour alone, so that a pass that writes this
// picture never has the depth it reads attached.
struct Target {
    GLuint fbo = 0, passFbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    int failedWidth = 0, failedHeight = 0;  // a size the driver refused (reported once)
};

// The mipmap chain of a float volume, made on the CPU (a 2x2x2 box filter, an odd edge clamped):
// GLES 3.0 cannot make it for float volumes itself. 8-bit volumes get theirs from the GL.
struct VolumeLevel {
    int w, h, d;
    std::vector<float> texels;  // four floats a texel
};
std::vector<VolumeLevel> volumeMipmaps(const Texture3D& t) {
    std::vector<VolumeLevel> levels;
    levels.push_back({t.width(), t.height(), t.depth(), t.floats()});
    while (levels.back().w > 1 || levels.back().h > 1 || levels.back().d > 1) {
        const VolumeLevel& a = levels.back();
        VolumeLevel b{std::max(a.w / 2, 1), std::max(a.h / 2, 1), std::max(a.d / 2, 1), {}};
        b.texels.assign(size_t(b.w) * b.h * b.d * 4, 0.0f);
        for (int z = 0; z < b.d; ++z)
            for (int y = 0; y < b.h; ++y)
                for (int x = 0; x < b.w; ++x) {
                    float* out = &b.texels[((size_t(z) * b.h + y) * b.w + x) * 4];
                    for (int k = 0; k < 8; ++k) {
                        const int sx = std::min(x * 2 + (k & 1), a.w - 1), sy = std::min(y * 2 + (k >> 1 & 1), a.h - 1),
                                  sz = std::min(z * 2 + (k >> 2), a.d - 1);
                        const float* in = &a.texels[((size_t(sz) * a.h + sy) * a.w + sx) * 4];
                        for (int c = 0; c < 4; ++c) out[c] += in[c] * 0.125f;
                    }
                }
        levels.push_back(std::move(b));
    }
    return levels;
}

GLuint compileStage(GLenum kind, const std::string& text, std::string& log) {
    GLuint s = glCreateShader(kind);
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::string msg(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, msg.data());
        log += (kind == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + std::string(msg.c_str());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Greedy line breaking at spaces (and at '\n') with the current ImGui font and scale.
std::vector<std::string> wrapAtSpaces(const std::string& text, float width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        size_t i = 0;
        while (i <= para.size()) {
            size_t sp = para.find(' ', i);
            if (sp == std::string::npos) sp = para.size();
            const std::string word = para.substr(i, sp - i);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && ImGui::CalcTextSize(candidate.c_str()).x > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            i = sp + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

struct Renderer::Impl {
    RendererSettings settings;
    std::string error;
    std::map<const Shader*, Program> programs;
    std::map<const Shader*, Program> skinnedPrograms;     // the shaders' skinned variants
    std::map<const Shader*, Program> untexturedPrograms;  // and those for materials without a picture
    GLuint boneTexture = 0;
    int boneRows = 0;  // rows the bone texture has room for
    std::vector<float> boneTexels;
    // Each skinned draw's first bone in the palette, one float an instance (location 13): the
    // copies of one part on many characters are one instanced draw.
    GLuint boneBaseVbo = 0;
    std::vector<float> boneBases;
    std::map<const Mesh*, MeshGpu> meshes;
    std::vector<float> vertexScratch;
    std::uint64_t vertexRewrites = 0;
    std::map<const Texture2D*, TextureGpu> textures;
    std::map<const Texture3D*, Texture3DGpu> volumes;
    // The frame's drawables: the world's render scene, or the renderer's own when it has none.
    RenderScene* scene = nullptr;
    std::unique_ptr<RenderScene> ownScene;
    RenderListBuilder builder;
    RenderList list;
    WidgetList widgets;
    WidgetGeometry widgetGeometry;
    // The image-effect chain's two pictures (a pass reads one and writes the other) and the
    // attribute-less vertex array its passes draw with.
    Target targets[2];
    Target lowTarget;                // an effect's small picture
    std::vector<Target> lowTargets;  // one a pass, for the passes over the sky
    // Where an overlay over the empty sky is laid: screen depths beyond it count as nothing drawn,
    // as the passes that read the scene's depth take them.
    static constexpr float kSkyDepth = 0.99999f;
    // The float form is GLES's and desktop GL's only from 4.1 on; the double form desktop GL's.
    void depthRange(float nearValue, float farValue) const {
        if (settings.target == GlslTarget::Gles30) glDepthRangef(nearValue, farValue);
        else glDepthRange(nearValue, farValue);
    }
    GLuint effectVao = 0;
    TexturePtr white = [] {
        auto t = std::make_shared<Texture2D>(1, 1, Vec4(1.0f));
        t->mipmaps = false;
        t->filter = TextureFilter::Nearest;
        return t;
    }();
    // Read as `_LowResTex` when an effect's small picture is missing: nothing added, all let through.
    TexturePtr noLowRes = [] {
        auto t = std::make_shared<Texture2D>(1, 1, Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        t->mipmaps = false;
        return t;
    }();
    MeshPtr quad = primitives::quad();
    ShaderPtr widgetShader, unlitShader, litShader;
    FontAtlas font;
    bool fontTried = false;
    std::function<void(WidgetList&)> widgetSource;
    GLuint widgetVao = 0, widgetVbo = 0;
    GLuint instanceVbo = 0;
    std::vector<std::string> screenshots;
    // Dear ImGui's font: the same font file with the characters seen so far.
    std::set<ImWchar> guiChars;
    std::vector<ImWchar> guiRanges;
    bool guiFontDirty = false;
    bool guiFrameOpen = false;
    std::int64_t framesDrawn = 0;

    Renderer* self = nullptr;
    std::set<const Shader*> failedShaders, failedSkinned, failedUntextured;
    bool compileFor(const Shader& s, bool skinned = false, bool untextured = false) {
        std::set<const Shader*>& failed = skinned ? failedSkinned : untextured ? failedUntextured : failedShaders;
        if (failed.count(&s)) return false;
        const std::string e = self->compile(s, skinned, untextured);
        if (e.empty()) return true;
        failed.insert(&s);
        log().error("shader \"" + s.name() + "\"" + (skinned ? " (skinned)" : untextured ? " (untextured)" : "") +
                    " does not compile: " + e);
        return false;
    }
    Program* program(const Shader& s);
    /// The program for an item of `s` with material `m`: the untextured variant when the shader
    /// has one and the material no main texture (compiled on first use; the plain program
    /// when it does not compile), else the plain one (compiled on first use).
    Program* programFor(const Shader& s, const Material& m);
    /// The skinned variant of the item's shader, or of the lit shader when it has none.
    Program* skinnedProgram(const Shader& s);
    void uploadBones();
    void drawSkinned(const CameraView& v);
    MeshGpu* mesh(const MeshPtr& m);
    GLuint texture(const TexturePtr& t);
    GLuint volume(const Texture3DPtr& t);
    void applyMaterial(Program& p, const Material& m, int& unit);
    /// `filtered`: read with linear filtering (a picture of another size than the screen's).
    bool ensureTarget(Target& t, int w, int h, bool filtered = false);
    void drawCameras(World& world);
    void drawView(const CameraView& v, int w, int h);
    void runEffects(const CameraView& v, int w, int h);
    void passInputs(Program& p, const Material& m, const CameraView& v, GLuint picture, GLuint depth, GLuint lowRes,
                    int w, int h);
    struct Rect {
        int x, y, w, h;
    };
    static Rect passRegion(const ImagePass& pass, int w, int h);
    /// The pass's small picture drawn into `target`; its texture, or 0 when it has none.
    GLuint drawLowRes(const ImagePass& pass, const CameraView& v, Target& target, Rect r, GLuint picture, GLuint depth,
                      int w, int h);
    /// A camera whose effects all lie over the empty sky: drawn straight to the screen.
    void drawOverSky(const CameraView& v, int w, int h);
    std::vector<GLuint> skySmall;  // its passes' small pictures and regions, kept for their room
    std::vector<Rect> skyRegions;
    void drawWidgets(World& world);
    void ensureFont();
    void rebuildGuiFont();
    void playGuiCalls();
    void writeScreenshots();
    int drawCalls = 0, guiDraws = 0, meshesDrawn = 0;
    long trianglesDrawn = 0;
    // Triangles sent since the last flush (see RendererSettings::flushAfterTriangles).
    long unflushed = 0;
    void sent(long triangles) {
        trianglesDrawn += triangles;
        unflushed += triangles;
        if (settings.flushAfterTriangles > 0 && unflushed >= settings.flushAfterTriangles) {
            glFlush();
            unflushed = 0;
        }
    }
};

Renderer::Renderer(World& world, RendererSettings settings) : impl_(std::make_unique<Impl>()), world_(world) {
    impl_->settings = std::move(settings);
    impl_->self = this;
    std::string err;
    impl_->widgetShader = Shader::find("shaders/widget.glsl", err);
    impl_->unlitShader = Shader::find("shaders/unlit.glsl", err);
    impl_->litShader = Shader::find("shaders/lit.glsl", err);
    if (!impl_->widgetShader || !impl_->unlitShader || !impl_->litShader) impl_->error = err;
    for (const ShaderPtr& s : {impl_->widgetShader, impl_->unlitShader, impl_->litShader})
        if (s && impl_->error.empty())
            if (std::string e = compile(*s); !e.empty()) impl_->error = "shader \"" + s->name() + "\": " + e;
    if (!impl_->error.empty()) log().error("renderer: " + impl_->error);
    if (impl_->settings.flushAfterTriangles < 0) {
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string renderer = name ? name : "";
        const bool software = renderer.find("llvmpipe") != std::string::npos ||
                              renderer.find("softpipe") != std::string::npos ||
                              renderer.find("SwiftShader") != std::string::npos;
        impl_->settings.flushAfterTriangles = software ? 8000 : 0;
    }

    glGenBuffers(1, &impl_->instanceVbo);
    glGenBuffers(1, &impl_->boneBaseVbo);
    glGenVertexArrays(1, &impl_->widgetVao);
    glGenBuffers(1, &impl_->widgetVbo);
    glBindVertexArray(impl_->widgetVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->widgetVbo);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the GUI's own state is written beside the game
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplOpenGL3_Init(impl_->settings.target == GlslTarget::Gles30 ? "#version 300 es" : "#version 330 core");
    for (ImWchar c = 0x20; c < 0x7f; ++c) impl_->guiChars.insert(c);
    impl_->ensureFont();
    impl_->rebuildGuiFont();

    glGenVertexArrays(1, &impl_->effectVao);
    impl_->scene = world_.module<RenderScene>();
    if (!impl_->scene) {
        impl_->ownScene = std::make_unique<RenderScene>(world_);
        impl_->scene = impl_->ownScene.get();
    }
    world_.addModule(this);
}

Renderer::~Renderer() {
    world_.removeModule(this);
    if (impl_->guiFrameOpen) ImGui::EndFrame();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    for (auto& [k, m] : impl_->meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        if (m.bones) glDeleteBuffers(1, &m.bones);
    }
    for (auto& [k, p] : impl_->skinnedPrograms) glDeleteProgram(p.id);
    for (auto& [k, p] : impl_->untexturedPrograms) glDeleteProgram(p.id);
    if (impl_->boneTexture) glDeleteTextures(1, &impl_->boneTexture);
    for (auto& [k, t] : impl_->textures) glDeleteTextures(1, &t.id);
    for (auto& [k, t] : impl_->volumes) glDeleteTextures(1, &t.id);
    std::vector<Target*> targets = {&impl_->targets[0], &impl_->targets[1], &impl_->lowTarget};
    for (Target& t : impl_->lowTargets) targets.push_back(&t);
    for (Target* tp : targets) {
        Target& t = *tp;
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteFramebuffers(1, &t.passFbo);
        glDeleteTextures(1, &t.color);
        glDeleteTextures(1, &t.depth);
    }
    glDeleteVertexArrays(1, &impl_->effectVao);
    for (auto& [k, p] : impl_->programs) glDeleteProgram(p.id);
    glDeleteVertexArrays(1, &impl_->widgetVao);
    glDeleteBuffers(1, &impl_->widgetVbo);
    glDeleteBuffers(1, &impl_->instanceVbo);
    glDeleteBuffers(1, &impl_->boneBaseVbo);
}

bool Renderer::ok() const { return impl_->error.empty(); }
const std::string& Renderer::error() const { return impl_->error; }
FontAtlas& Renderer::font() {
    impl_->ensureFont();
    return impl_->font;
}
void Renderer::setWidgetSource(std::function<void(WidgetList&)> source) { impl_->widgetSource = std::move(source); }

std::string Renderer::glDescription() const {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version ? version : "?") + ", " + (renderer ? renderer : "?");
}

std::string Renderer::compile(const Shader& shader, bool skinned, bool untextured) {
    std::string log;
    const GlslTarget t = impl_->settings.target;
    std::string defines = skinned ? "#define SKINNED 1\n" : "";
    if (untextured) defines += "#define UNTEXTURED 1\n";
    GLuint vs = compileStage(GL_VERTEX_SHADER, shader.stageSource(t, ShaderStage::Vertex, defines), log);
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, shader.stageSource(t, ShaderStage::Fragment, defines), log);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return log;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::string msg(size_t(std::max(len, 1)), '\0');
        glGetProgramInfoLog(p, len, nullptr, msg.data());
        glDeleteProgram(p);
        return "link: " + std::string(msg.c_str());
    }
    Program& slot = (skinned      ? impl_->skinnedPrograms
                     : untextured ? impl_->untexturedPrograms
                                  : impl_->programs)[&shader];
    if (slot.id) glDeleteProgram(slot.id);
    slot = Program{p, {}};
    return "";
}

Program* Renderer::Impl::program(const Shader& s) {
    auto it = programs.find(&s);
    if (it != programs.end()) return it->second.id ? &it->second : nullptr;
    return nullptr;
}

namespace {
bool hasMainTexture(const Material& m) {
    auto it = m.properties().find("_MainTex");
    return it != m.properties().end() &&
           (std::holds_alternative<TexturePtr>(it->second) || std::holds_alternative<Texture3DPtr>(it->second));
}
}  // namespace

Program* Renderer::Impl::programFor(const Shader& s, const Material& m) {
    if (s.hasUntexturedVariant() && !hasMainTexture(m)) {
        auto it = untexturedPrograms.find(&s);
        if (it != untexturedPrograms.end() && it->second.id) return &it->second;
        if (compileFor(s, false, true)) return &untexturedPrograms[&s];
    }
    Program* p = program(s);
    if (!p && compileFor(s)) p = program(s);
    return p;
}

Program* Renderer::Impl::skinnedProgram(const Shader& shader) {
    const Shader& s = shader.hasSkinnedVariant() || !litShader ? shader : *litShader;
    auto it = skinnedPrograms.find(&s);
    if (it != skinnedPrograms.end() && it->second.id) return &it->second;
    if (!compileFor(s, true)) return nullptr;
    it = skinnedPrograms.find(&s);
    return it != skinnedPrograms.end() && it->second.id ? &it->second : nullptr;
}

MeshGpu* Renderer::Impl::mesh(const MeshPtr& m) {
    if (!m || m->positions.empty()) return nullptr;
    MeshGpu& g = meshes[m.get()];
    if (g.owner.lock() != m) g = MeshGpu{m, 0, g.vao, g.vbo, g.ibo, g.bones};  // an old mesh at the same address
    if (g.version == m->version()) return &g;
    if (std::string bad = m->validate(); !bad.empty()) {
        log().error("mesh \"" + m->name + "\" not drawn: " + bad);
        g.version = m->version();
        return nullptr;
    }
    // Interleaved: position 3, normal 3, uv 2, colour 4.
    const size_t n = m->positions.size();
    std::vector<float>& v = vertexScratch;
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
        ++vertexRewrites;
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
    // the pointers are set for each instanced draw.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint a = 4; a <= 10; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, a < 8 ? 4 : 3, GL_FLOAT, GL_FALSE, 25 * sizeof(float), nullptr);
        glVertexAttribDivisor(a, 1);
    }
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
        glBindBuffer(GL_ARRAY_BUFFER, boneBaseVbo);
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

GLuint Renderer::Impl::texture(const TexturePtr& t) {
    if (!t || t->width() <= 0 || t->height() <= 0) return texture(white);
    TextureGpu& g = textures[t.get()];
    if (g.owner.lock() != t) g = TextureGpu{t, 0, g.id};
    if (g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
    const bool linear = t->filter == TextureFilter::Linear;
    if (t->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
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

void Renderer::Impl::applyMaterial(Program& p, const Material& m, int& unit) {
    unit = 0;
    bool mainTex = false;
    for (const auto& [name, value] : m.properties()) {
        const GLint l = p.loc(name);
        if (l < 0) continue;
        if (const float* f = std::get_if<float>(&value)) glUniform1f(l, *f);
        else if (const int* i = std::get_if<int>(&value)) glUniform1i(l, *i);
        else if (const MaterialColor* c = std::get_if<MaterialColor>(&value)) glUniform4fv(l, 1, &c->value.x);
        else if (const Vec4* v = std::get_if<Vec4>(&value)) glUniform4fv(l, 1, &v->x);
        else if (const Mat4* mm = std::get_if<Mat4>(&value)) glUniformMatrix4fv(l, 1, GL_FALSE, &(*mm)[0][0]);
        else if (const TexturePtr* t = std::get_if<TexturePtr>(&value)) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, texture(*t));
            glUniform1i(l, unit++);
            mainTex |= name == "_MainTex";
        } else if (const Texture3DPtr* v3 = std::get_if<Texture3DPtr>(&value)) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_3D, volume(*v3));
            glUniform1i(l, unit++);
            mainTex |= name == "_MainTex";  // a volume named so is the main texture: no white picture over it
        }
    }
    if (!m.has("_Color"))
        if (GLint l = p.loc("_Color"); l >= 0) glUniform4f(l, 1, 1, 1, 1);
    if (!mainTex)
        if (GLint l = p.loc("_MainTex"); l >= 0) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, texture(white));
            glUniform1i(l, unit++);
        }
    // Shaders that can skip the texture read when there is no picture say so with uTextured.
    if (GLint l = p.loc("uTextured"); l >= 0) glUniform1i(l, mainTex ? 1 : 0);
}

GLuint Renderer::Impl::volume(const Texture3DPtr& t) {
    if (!t || t->texelCount() == 0) return 0;
    Texture3DGpu& g = volumes[t.get()];
    if (g.owner.lock() != t) g = Texture3DGpu{t, 0, g.id};
    if (g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_3D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool linear = t->filter == TextureFilter::Linear;
    // Float volumes are half floats on GLES 3.0, where full floats cannot be filtered.
    const bool gles = settings.target == GlslTarget::Gles30;
    const GLint floatFormat = gles ? GL_RGBA16F : GL_RGBA32F;
    if (t->mipmaps && t->format() == TexelFormat::Rgba8) {
        // 8-bit volumes are sent as they are and the GL makes their mipmaps (RGBA8 is filterable
        // and renderable on every GL we target), instead of a float copy filtered on the CPU.
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, t->width(), t->height(), t->depth(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->bytes().data());
        glGenerateMipmap(GL_TEXTURE_3D);
        int levels = 1;
        for (int n = std::max({t->width(), t->height(), t->depth()}); n > 1; n /= 2) ++levels;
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
            glTexImage3D(GL_TEXTURE_3D, GLint(l), floatFormat, v.w, v.h, v.d, 0, GL_RGBA, GL_FLOAT, v.texels.data());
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

bool Renderer::Impl::ensureTarget(Target& t, int w, int h, bool filtered) {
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

void Renderer::Impl::uploadBones() {
    if (list.bones.empty()) return;
    const size_t texels = list.bones.size() * kTexelsPerBone;
    const int rows = int((texels + kBoneTexelsPerRow - 1) / kBoneTexelsPerRow);
    if (!boneTexture) glGenTextures(1, &boneTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, boneTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (rows > boneRows) {
        boneRows = std::max(rows, boneRows * 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kBoneTexelsPerRow, boneRows, 0, GL_RGBA, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // The matrices' first three rows, then whole rows of the texture and the part of the last.
    boneTexels.resize(texels * 4);
    float* t = boneTexels.data();
    for (const Mat4& m : list.bones)
        for (int r = 0; r < 3; ++r, t += 4) {
            t[0] = m[0][r];
            t[1] = m[1][r];
            t[2] = m[2][r];
            t[3] = m[3][r];
        }
    const int full = int(texels / kBoneTexelsPerRow);
    const float* data = boneTexels.data();
    if (full > 0) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kBoneTexelsPerRow, full, GL_RGBA, GL_FLOAT, data);
    if (const int rest = int(texels % kBoneTexelsPerRow); rest > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, full, rest, 1, GL_RGBA, GL_FLOAT,
                        data + size_t(full) * kBoneTexelsPerRow * 4);
}

void Renderer::Impl::drawSkinned(const CameraView& v) {
    if (v.skinned.empty() || !boneTexture) return;
    const int boneUnit = 15;  // above any material's textures
    glActiveTexture(GL_TEXTURE0 + boneUnit);
    glBindTexture(GL_TEXTURE_2D, boneTexture);
    // Items in a row with the same shader, material, mesh and part (sorted so) are one
    // instanced draw, each instance with its own first bone.
    boneBases.resize(v.skinned.size());
    for (size_t i = 0; i < v.skinned.size(); ++i) boneBases[i] = float(v.skinned[i].boneFirst);
    glBindBuffer(GL_ARRAY_BUFFER, boneBaseVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(boneBases.size() * sizeof(float)), boneBases.data(), GL_STREAM_DRAW);
    const Shader* curShader = nullptr;
    const Material* curMat = nullptr;
    const Mesh* curMesh = nullptr;
    Program* p = nullptr;
    for (size_t first = 0, next = 0; first < v.skinned.size(); first = next) {
        const DrawItem& it = v.skinned[first];
        next = first + 1;
        while (next < v.skinned.size() && v.skinned[next].shader == it.shader &&
               v.skinned[next].material == it.material && v.skinned[next].mesh->get() == it.mesh->get() &&
               v.skinned[next].subMesh == it.subMesh)
            ++next;
        if (it.shader != curShader) {
            curShader = it.shader;
            p = skinnedProgram(*it.shader);
            if (p) {
                glUseProgram(p->id);
                glUniformMatrix4fv(p->loc("uViewProj"), 1, GL_FALSE, &v.viewProj[0][0]);
                glUniform3fv(p->loc("uLightDir"), 1, &list.light.direction.x);
                glUniform3fv(p->loc("uLightColor"), 1, &list.light.color.x);
                glUniform3fv(p->loc("uAmbient"), 1, &list.light.ambient.x);
                glUniform1i(p->loc("uBones"), boneUnit);
            }
            curMat = nullptr;
        }
        if (!p) continue;
        MeshGpu* gpu = mesh(*it.mesh);
        if (!gpu || !gpu->bones) continue;
        if (it.material != curMat) {
            int unit = 0;
            applyMaterial(*p, *it.material, unit);
            curMat = it.material;
        }
        const Mesh* drawMesh = it.mesh->get();
        if (drawMesh != curMesh) {
            glBindVertexArray(gpu->vao);
            curMesh = drawMesh;
        }
        glBindBuffer(GL_ARRAY_BUFFER, boneBaseVbo);
        glVertexAttribPointer(13, 1, GL_FLOAT, GL_FALSE, sizeof(float), reinterpret_cast<void*>(first * sizeof(float)));
        const SubMesh& sm = drawMesh->subMeshes[size_t(it.subMesh)];
        const GLsizei count = GLsizei(next - first);
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(size_t(sm.indexStart) * sizeof(std::uint32_t)), count);
        ++drawCalls;
        meshesDrawn += int(count);
        sent(long(sm.indexCount / 3) * long(count));
    }
}

void Renderer::Impl::drawCameras(World& world) {
    const int w = screen::width(), h = screen::height();
    builder.build(*scene, w, h, list);
    uploadBones();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    if (list.cameras.empty()) {
        // No camera: a black picture, as a screen with nothing to show.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraView& v : list.cameras) {
        if (v.effectsOverSky()) {
            drawOverSky(v, w, h);
            world.cameraRendered(*v.camera);
            continue;
        }
        const bool offscreen = !v.effects.empty() && ensureTarget(targets[0], w, h);
        if (offscreen) {
            glBindFramebuffer(GL_FRAMEBUFFER, targets[0].fbo);
            if (!v.clear) {
                // Over what the cameras before it drew, as on the screen.
                glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
                glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                glBindFramebuffer(GL_FRAMEBUFFER, targets[0].fbo);
                glClear(GL_DEPTH_BUFFER_BIT);
            }
        }
        drawView(v, w, h);
        if (offscreen) runEffects(v, w, h);
        world.cameraRendered(*v.camera);
    }
    glBindVertexArray(0);
}

void Renderer::Impl::drawView(const CameraView& v, int w, int h) {
    glViewport(0, 0, w, h);
    if (v.clear) {
        glClearColor(v.clearColor.r, v.clearColor.g, v.clearColor.b, v.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Left-handed space: a face is seen from its front when its corners run clockwise.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    const Mat4& viewProj = v.viewProj;
    const SceneLight& light = list.light;
    if (!v.instances.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.instances.size() * sizeof(float)), v.instances.data(),
                     GL_STREAM_DRAW);
    }
    const Shader* curShader = nullptr;
    const Material* curMat = nullptr;
    const Mesh* curMesh = nullptr;
    Program* p = nullptr;
    bool instanced = false;
    // A batch becomes one instanced draw when the shader takes its placement per instance
    // (aModel), else one draw per item with the placement in uniforms. The skinned items go
    // before the backgrounds (sorted last), so that those shade only what nothing covers.
    bool skinnedDrawn = false;
    for (const DrawBatch& b : v.batches) {
        const DrawItem& it = v.opaque[b.first];
        if (!skinnedDrawn && it.shader->background()) {
            drawSkinned(v);
            skinnedDrawn = true;
            curShader = nullptr;
            curMesh = nullptr;
        }
        // The program changes with the shader, and with the material where one has a main
        // texture and the next has none.
        Program* want = it.shader == curShader && it.material == curMat ? p : programFor(*it.shader, *it.material);
        if (it.shader != curShader || want != p) {
            curShader = it.shader;
            p = want;
            if (p) {
                glUseProgram(p->id);
                glUniformMatrix4fv(p->loc("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
                glUniform3fv(p->loc("uLightDir"), 1, &light.direction.x);
                glUniform3fv(p->loc("uLightColor"), 1, &light.color.x);
                glUniform3fv(p->loc("uAmbient"), 1, &light.ambient.x);
                if (GLint l = p->loc("uEye"); l >= 0) glUniform3fv(l, 1, &v.eye.x);
                instanced = glGetAttribLocation(p->id, "aModel") == 4;
            }
            curMat = nullptr;
        }
        if (!p) continue;
        MeshGpu* gpu = mesh(*it.mesh);
        if (!gpu) continue;
        if (it.material != curMat) {
            int unit = 0;
            applyMaterial(*p, *it.material, unit);
            curMat = it.material;
        }
        const Mesh* drawMesh = it.mesh->get();
        if (drawMesh != curMesh) {
            glBindVertexArray(gpu->vao);
            curMesh = drawMesh;
        }
        const SubMesh& sm = drawMesh->subMeshes[size_t(it.subMesh)];
        const void* first = reinterpret_cast<void*>(size_t(sm.indexStart) * sizeof(std::uint32_t));
        if (instanced) {
            // The instance attributes of this mesh's vertex array, pointed at this batch.
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            const GLsizei stride = CameraView::floatsPerInstance * sizeof(float);
            const size_t base = b.first * CameraView::floatsPerInstance * sizeof(float);
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
            for (GLuint c = 0; c < 3; ++c)
                glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT, first, GLsizei(b.count));
            ++drawCalls;
        } else {
            for (size_t k = 0; k < b.count; ++k) {
                const float* inst = &v.instances[(b.first + k) * CameraView::floatsPerInstance];
                glUniformMatrix4fv(p->loc("uModel"), 1, GL_FALSE, inst);
                glUniformMatrix3fv(p->loc("uNormalMatrix"), 1, GL_FALSE, inst + 16);
                glDrawElements(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT, first);
                ++drawCalls;
            }
        }
        meshesDrawn += int(b.count);
        sent(long(sm.indexCount / 3) * long(b.count));
    }
    if (!skinnedDrawn) drawSkinned(v);
    // Blended items after the opaque ones.
    if (v.blended.empty()) return;
    Program* sp = program(*unlitShader);
    MeshGpu* q = mesh(quad);
    if (!sp || !q) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // sprites show from both sides
    glUseProgram(sp->id);
    glUniformMatrix4fv(sp->loc("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glBindVertexArray(q->vao);
    for (const DrawItem& it : v.blended) {
        switch (it.kind) {
        case DrawKind::Sprite:
            glUniformMatrix4fv(sp->loc("uModel"), 1, GL_FALSE, &it.model[0][0]);
            glUniform4fv(sp->loc("_Color"), 1, &it.color.x);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture(it.texture ? *it.texture : white));
            glUniform1i(sp->loc("_MainTex"), 0);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
            ++drawCalls;
            break;
        case DrawKind::Quads:
            // A particle system: its quads in one mesh, one draw call.
            if (MeshGpu* g = it.mesh ? mesh(*it.mesh) : nullptr) {
                const Mat4 one(1.0f);
                const Vec4 white4(1.0f);
                glUniformMatrix4fv(sp->loc("uModel"), 1, GL_FALSE, &one[0][0]);
                glUniform4fv(sp->loc("_Color"), 1, &white4.x);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, texture(white));
                glUniform1i(sp->loc("_MainTex"), 0);
                glBindVertexArray(g->vao);
                glDrawElements(GL_TRIANGLES, GLsizei((*it.mesh)->indices.size()), GL_UNSIGNED_INT, nullptr);
                glBindVertexArray(q->vao);
                ++drawCalls;
            }
            break;
        case DrawKind::Mesh:
        case DrawKind::Skinned:
            break;  // opaque only
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::Impl::passInputs(Program& p, const Material& m, const CameraView& v, GLuint picture, GLuint depth,
                                GLuint lowRes, int w, int h) {
    int unit = 0;
    applyMaterial(p, m, unit);
    if (GLint l = p.loc("_MainTex"); l >= 0) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, picture);
        glUniform1i(l, unit);
    }
    ++unit;
    if (GLint l = p.loc("_CameraDepthTexture"); l >= 0) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, depth);
        glUniform1i(l, unit);
    }
    ++unit;
    if (GLint l = p.loc("_LowResTex"); l >= 0) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, lowRes ? lowRes : texture(noLowRes));
        glUniform1i(l, unit);
    }
    if (GLint l = p.loc("_MainTex_TexelSize"); l >= 0)
        glUniform4f(l, 1.0f / float(w), 1.0f / float(h), float(w), float(h));
    if (GLint l = p.loc("uViewProj"); l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, &v.viewProj[0][0]);
    if (GLint l = p.loc("uFrustumCorners"); l >= 0) {
        Mat4 rays(0.0f);
        for (int k = 0; k < 4; ++k) rays[k] = Vec4(v.cornerRays[k], 0.0f);
        glUniformMatrix4fv(l, 1, GL_FALSE, &rays[0][0]);
    }
    if (GLint l = p.loc("uEye"); l >= 0) glUniform3fv(l, 1, &v.eye.x);
}

Renderer::Impl::Rect Renderer::Impl::passRegion(const ImagePass& pass, int w, int h) {
    // An overlay pass draws inside its region only (clipped to the screen).
    Rect r{0, 0, w, h};
    if (pass.overlay && pass.region.width >= 0) {
        r.x = std::clamp(pass.region.x, 0, w);
        r.y = std::clamp(pass.region.y, 0, h);
        r.w = std::clamp(pass.region.x + pass.region.width, 0, w) - r.x;
        r.h = std::clamp(pass.region.y + std::max(pass.region.height, 0), 0, h) - r.y;
    }
    return r;
}

GLuint Renderer::Impl::drawLowRes(const ImagePass& pass, const CameraView& v, Target& target, Rect r, GLuint picture,
                                  GLuint depth, int w, int h) {
    if (!pass.lowRes) return 0;
    const int lw = std::max(w / pass.lowResDivisor, 1), lh = std::max(h / pass.lowResDivisor, 1);
    Program* lp = program(*pass.lowRes->shader());
    if (!lp && compileFor(*pass.lowRes->shader())) lp = program(*pass.lowRes->shader());
    if (!lp || !ensureTarget(target, lw, lh, true)) return 0;  // left out when it does not compile
    glBindFramebuffer(GL_FRAMEBUFFER, target.passFbo);
    glViewport(0, 0, lw, lh);
    if (pass.overlay) {
        // Nothing laid over outside the region; inside it, a texel more on each side for the
        // filtered reads along its edges.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const int x0 = std::max(r.x * lw / w - 1, 0), y0 = std::max(r.y * lh / h - 1, 0);
        const int x1 = std::min(((r.x + r.w) * lw + w - 1) / w + 1, lw);
        const int y1 = std::min(((r.y + r.h) * lh + h - 1) / h + 1, lh);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
    }
    glUseProgram(lp->id);
    passInputs(*lp, *pass.lowRes, v, picture, depth, 0, w, h);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_SCISSOR_TEST);
    ++drawCalls;
    return target.color;
}

void Renderer::Impl::drawOverSky(const CameraView& v, int w, int h) {
    // The small pictures first: they read nothing of the scene, so a software renderer works
    // on them while the scene is still being sent.
    const GLuint far = texture(white);  // the depth everywhere: nothing drawn
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(effectVao);
    if (lowTargets.size() < v.effects.size()) lowTargets.resize(v.effects.size());
    std::vector<GLuint>& small = skySmall;
    std::vector<Rect>& regions = skyRegions;
    small.assign(v.effects.size(), 0);
    regions.assign(v.effects.size(), Rect{});
    for (size_t i = 0; i < v.effects.size(); ++i) {
        regions[i] = passRegion(v.effects[i], w, h);
        if (regions[i].w > 0 && regions[i].h > 0)
            small[i] = drawLowRes(v.effects[i], v, lowTargets[i], regions[i], far, far, w, h);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    drawView(v, w, h);
    // Then each pass where the screen's depth is still the far plane's (what the passes that
    // read depth take as nothing drawn), blended as any overlay.
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LESS);
    depthRange(kSkyDepth, kSkyDepth);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE);  // picture x alpha + colour
    glEnable(GL_SCISSOR_TEST);
    glBindVertexArray(effectVao);
    for (size_t i = 0; i < v.effects.size(); ++i) {
        const Rect r = regions[i];
        if (r.w <= 0 || r.h <= 0) continue;
        const Material& m = *v.effects[i].material;
        Program* p = program(*m.shader());
        if (!p && compileFor(*m.shader())) p = program(*m.shader());
        if (!p) continue;  // reported once; the picture stays as drawn
        glScissor(r.x, r.y, r.w, r.h);
        glUseProgram(p->id);
        passInputs(*p, m, v, far, far, small[i], w, h);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    depthRange(0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(0);
}

void Renderer::Impl::runEffects(const CameraView& v, int w, int h) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(effectVao);
    size_t src = 0;
    const size_t n = v.effects.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t dst = 1 - src;
        // Without a second picture this pass is the last: the rest of the chain is left out.
        const bool toScreen = i + 1 == n || !ensureTarget(targets[dst], w, h);
        const ImagePass& pass = v.effects[i];
        const Material& m = *pass.material;
        Program* p = program(*m.shader());
        if (!p && compileFor(*m.shader())) p = program(*m.shader());
        if (!p) {
            // A pass that does not compile (reported once) is left out of the chain.
            if (!toScreen) continue;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, targets[src].fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            break;
        }
        // An overlay pass: the picture goes through as it is, and the pass draws inside its
        // region only.
        const Rect r = passRegion(pass, w, h);
        const GLuint out = toScreen ? 0 : targets[dst].passFbo;
        if (pass.overlay) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, targets[src].fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            if (r.w <= 0 || r.h <= 0) {
                if (toScreen) break;
                src = dst;
                continue;
            }
        }
        // The pass's small picture first, when it has one; it reads the scene's depth, drawn
        // into the first picture.
        const GLuint lowRes = drawLowRes(pass, v, lowTarget, r, targets[src].color, targets[0].depth, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, out);
        glViewport(0, 0, w, h);
        if (pass.overlay) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(r.x, r.y, r.w, r.h);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE);  // picture x alpha + colour
        }
        glUseProgram(p->id);
        passInputs(*p, m, v, targets[src].color, targets[0].depth, lowRes, w, h);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        ++drawCalls;
        if (toScreen) break;
        src = dst;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
}

void Renderer::Impl::ensureFont() {
    if (fontTried) return;
    fontTried = true;
    std::string tried;
    const std::string path = FontAtlas::findCjkFont(settings.fontPath, tried);
    std::string err;
    if (path.empty()) {
        log().error("no font for texts: none of " + tried + " exists (install fonts-noto-cjk, or name a font with --font)");
        return;
    }
    if (!settings.fontPath.empty() && path != settings.fontPath)
        log().warning("font \"" + settings.fontPath + "\" not found; using \"" + path + "\"");
    if (!font.load(path, err)) log().error(err);
}

void Renderer::Impl::rebuildGuiFont() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    guiRanges.clear();
    for (ImWchar c : guiChars) guiRanges.insert(guiRanges.end(), {c, c});
    guiRanges.push_back(0);
    if (font.loaded()) {
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;  // the bytes belong to the widget font
        cfg.FontNo = 0;
        cfg.OversampleH = 1;
        cfg.OversampleV = 1;
        io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(font.data().data()), int(font.data().size()),
                                       kGuiFontBase, &cfg, guiRanges.data());
    } else {
        ImFontConfig cfg;
        cfg.SizePixels = kGuiFontBase;
        io.Fonts->AddFontDefault(&cfg);
    }
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    guiFontDirty = false;
}

void Renderer::Impl::drawWidgets(World& world) {
    const int sw = screen::width(), sh = screen::height();
    widgets.items.clear();
    if (widgetSource) widgetSource(widgets);
    else widgetlist::fromWorld(world, sw, sh, widgets);
    if (widgets.items.empty()) return;
    ensureFont();
    Program* p = program(*widgetShader);
    if (!p) return;
    widgetGeometry.layout(widgets, font);
    glViewport(0, 0, sw, sh);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(p->id);
    glUniform2f(p->loc("uScreen"), float(sw), float(sh));
    glUniform1i(p->loc("_MainTex"), 0);
    glBindVertexArray(widgetVao);
    glBindBuffer(GL_ARRAY_BUFFER, widgetVbo);
    const std::vector<float>& verts = widgetGeometry.vertices;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
    for (const WidgetGeometry::Run& b : widgetGeometry.runs) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture(b.texture));
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
        ++drawCalls;
        ++guiDraws;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

void Renderer::Impl::playGuiCalls() {
    int index = 0;
    for (const gui::Call& c : gui::calls()) {
        for (char32_t ch : decodeUtf8(c.text))
            if (ch >= 0x20 && ch <= 0xFFFF && !guiChars.count(ImWchar(ch)) && (!font.loaded() || font.hasGlyph(ch))) {
                guiChars.insert(ImWchar(ch));
                guiFontDirty = true;  // drawn from the next frame on
            }
        const std::string id = "##gui" + std::to_string(index++);
        ImGui::SetNextWindowPos(ImVec2(c.rect.x, c.rect.y));
        ImGui::SetNextWindowSize(ImVec2(std::max(c.rect.width, 1.0f), std::max(c.rect.height, 1.0f)));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
        ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBringToFrontOnFocus;
        if (c.kind == gui::CallKind::Label && !c.style.background) flags |= ImGuiWindowFlags_NoBackground;
        if (c.kind == gui::CallKind::Button) flags |= ImGuiWindowFlags_NoBackground;
        ImGui::Begin(id.c_str(), nullptr, flags);
        // A font size is an em size, as for the widgets' texts.
        ImGui::SetWindowFontScale(float(std::max(c.style.fontSize, 1)) * font.heightPerEm() / kGuiFontBase);
        const Vec4 col = c.style.color;
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(col.r, col.g, col.b, col.a));
        if (c.kind == gui::CallKind::Label) {
            // Lines break at spaces only: a number or a word longer than the rectangle stays
            // whole and runs past its right edge rather than being split.
            for (const std::string& line : wrapAtSpaces(c.text, c.rect.width)) ImGui::TextUnformatted(line.c_str());
        } else {
            ImGui::Button(c.text.empty() ? "##button" : c.text.c_str(), ImVec2(c.rect.width, c.rect.height));
        }
        ImGui::PopStyleColor();
        ImGui::End();
        ImGui::PopStyleVar(3);
    }
}

void Renderer::onRender() {
    impl_->drawCalls = impl_->guiDraws = impl_->meshesDrawn = 0;
    impl_->trianglesDrawn = 0;
    impl_->drawCameras(world_);
    impl_->drawWidgets(world_);
}

void Renderer::onGuiBegin() {
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_NewFrame();
    if (impl_->settings.guiPlatformFrame) {
        impl_->settings.guiPlatformFrame();
    } else {
        io.DisplaySize = ImVec2(float(screen::width()), float(screen::height()));
        io.DeltaTime = std::max(time::unscaledDelta(), 1e-4f);
    }
    ImGui::NewFrame();
    impl_->guiFrameOpen = true;
    gui::clear();
}

void Renderer::onGuiEnd() {
    if (!impl_->guiFrameOpen) return;
    impl_->playGuiCalls();
    ImGui::Render();
    impl_->guiFrameOpen = false;
    ImDrawData* data = ImGui::GetDrawData();
    glViewport(0, 0, screen::width(), screen::height());
    ImGui_ImplOpenGL3_RenderDrawData(data);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        impl_->drawCalls += data->CmdLists[i]->CmdBuffer.Size;
        impl_->guiDraws += data->CmdLists[i]->CmdBuffer.Size;
    }
    RenderStats& st = renderStats();
    st.drawCalls = impl_->drawCalls;
    st.guiDrawCalls = impl_->guiDraws;
    st.meshesDrawn = impl_->meshesDrawn;
    st.trianglesDrawn = impl_->trianglesDrawn;
    st.cameras = int(impl_->list.cameras.size());
    st.vertexRewrites = impl_->vertexRewrites;
    impl_->writeScreenshots();
    if (impl_->settings.present) impl_->settings.present();
    ++impl_->framesDrawn;
    if (impl_->guiFontDirty) impl_->rebuildGuiFont();
}

void Renderer::requestScreenshot(const std::string& path) { impl_->screenshots.push_back(path); }

std::vector<std::uint8_t> Renderer::readPixels(int& width, int& height) const {
    width = screen::width();
    height = screen::height();
    std::vector<std::uint8_t> px(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL's rows start at the bottom.
    const size_t row = size_t(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = &px[size_t(y) * row];
        std::uint8_t* b = &px[size_t(height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the window is opaque
    return px;
}

void Renderer::Impl::writeScreenshots() {
    if (screenshots.empty()) return;
    int w = 0, h = 0;
    const std::vector<std::uint8_t> px = self->readPixels(w, h);
    for (const std::string& path : screenshots) {
        if (stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
            log().info("screenshot saved: " + path);
            self->reportResult(path, "");
        } else {
            const std::string e = "cannot write the screenshot \"" + path + "\"";
            log().error(e);
            self->reportResult(path, e);
        }
    }
    screenshots.clear();
}

}  // namespace eng
