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
#include "render/MeshRenderer.h"
#include "screen/Gui.h"
#include "screen/Screen.h"
#include "widgets/Canvas.h"
#include "widgets/Text.h"
#include "widgets/UiView.h"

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
    Vec3 center{0.0f};  // bounding sphere in the mesh's own space
    float radius = 0.0f;
};

// The six planes of a view-projection's frustum (Gribb and Hartmann: each is a sum or difference
// of the matrix's last row and one of the others), normalised so that distances are in world
// units; a point is inside when it is on the positive side of all six.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        const Mat4 t = glm::transpose(m);  // rows of m as columns of t
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    bool sphereVisible(const Vec3& c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

struct TextureGpu {
    std::weak_ptr<Texture2D> owner;
    std::uint64_t version = 0;
    GLuint id = 0;
};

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

HAlign hOf(TextAlign a) {
    const int i = static_cast<int>(a) % 3;
    return i == 0 ? HAlign::Left : i == 1 ? HAlign::Center : HAlign::Right;
}
VAlign vOf(TextAlign a) {
    const int i = static_cast<int>(a) / 3;
    return i == 0 ? VAlign::Top : i == 1 ? VAlign::Middle : VAlign::Bottom;
}

void collectLooseTexts(SceneObject* o, std::vector<Text*>& out) {
    if (!o->activeSelf() || o->getComponent<Canvas>()) return;
    for (size_t i = 0; i < o->componentCount(); ++i)
        if (auto* t = dynamic_cast<Text*>(o->componentAt(i)); t && t->enabled() && !t->isDestroyed()) out.push_back(t);
    for (size_t i = 0; i < o->childCount(); ++i) collectLooseTexts(o->child(i), out);
}

TexturePtr pictureAt(const std::string& path) {
    static std::map<std::string, TexturePtr> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::string error;
    TexturePtr t = Texture2D::load(path, error);
    if (!t) log().error("image: " + error);
    return cache[path] = t;
}

// The widget toolkit's canvases, back to front. A text outside any canvas has no rectangle of its
// own: it is placed by its alignment against the screen's edges, texts of one alignment stacked.
void canvasWidgets(World& world, WidgetList& list) {
    for (Canvas* canvas : ui::canvases(world))
        for (const WidgetDraw& d : ui::drawList(*canvas)) {
            WidgetList::Item item;
            const Vec2 mn(d.rect.x, d.rect.y), mx(d.rect.x + d.rect.width, d.rect.y + d.rect.height);
            if (d.kind == WidgetDraw::Kind::Text) {
                item.isText = true;
                item.text = {mn, mx, d.text, std::max(1, int(d.pixelFontSize + 0.5f)), d.color, hOf(d.alignment),
                             vOf(d.alignment)};
            } else {
                item.quad.min = mn;
                item.quad.max = mx;
                item.quad.color = d.color;
                item.quad.fill = d.fillAmount;
                item.quad.vertical = d.fillDirection == FillDirection::Vertical;
                // A picture that cannot be read is reported once; a see-through rectangle stands in
                // for it, so the widget stays visible and usable: the image's tint where it has one
                // (a health bar stays red), dark grey for an untinted (white) one, so that white
                // labels on it stay readable.
                if (!d.picture.empty()) {
                    item.quad.texture = pictureAt(d.picture);
                    if (!item.quad.texture) {
                        const Vec3 tint(d.color);
                        const bool untinted = glm::min(tint.r, glm::min(tint.g, tint.b)) > 0.9f;
                        item.quad.color = Vec4(untinted ? tint * 0.3f : tint, d.color.a * 0.7f);
                    }
                }
            }
            list.items.push_back(std::move(item));
        }
    std::vector<Text*> texts;
    for (size_t i = 0; i < world.rootCount(); ++i) collectLooseTexts(world.rootAt(i), texts);
    const float w = float(screen::width()), h = float(screen::height());
    const float margin = 16.0f;
    float stack[9] = {};
    for (Text* t : texts) {
        const int a = static_cast<int>(t->alignment);
        const float lineH = float(t->fontSize) * 1.5f;
        WidgetList::Item item;
        item.isText = true;
        item.text.text = t->text;
        item.text.fontSize = t->fontSize;
        item.text.color = t->color;
        item.text.h = hOf(t->alignment);
        const VAlign v = vOf(t->alignment);
        float y = margin + stack[a];
        if (v == VAlign::Middle) y = h * 0.5f - lineH * 0.5f + stack[a];
        if (v == VAlign::Bottom) y = h - margin - lineH - stack[a];
        item.text.min = Vec2(margin, y);
        item.text.max = Vec2(w - margin, y + lineH);
        stack[a] += lineH;
        list.items.push_back(item);
    }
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
    std::map<const Mesh*, MeshGpu> meshes;
    std::map<const Texture2D*, TextureGpu> textures;
    TexturePtr white = [] {
        auto t = std::make_shared<Texture2D>(1, 1, Vec4(1.0f));
        t->mipmaps = false;
        t->filter = TextureFilter::Nearest;
        return t;
    }();
    MeshPtr quad = primitives::quad();
    ShaderPtr widgetShader, unlitShader, litShader;
    FontAtlas font;
    bool fontTried = false;
    std::function<void(WidgetList&)> widgetSource;
    GLuint widgetVao = 0, widgetVbo = 0;
    GLuint instanceVbo = 0;
    std::vector<float> instanceData;
    std::vector<float> widgetVerts;
    std::vector<std::string> screenshots;
    // Dear ImGui's font: the same font file with the characters seen so far.
    std::set<ImWchar> guiChars;
    std::vector<ImWchar> guiRanges;
    bool guiFontDirty = false;
    bool guiFrameOpen = false;
    std::int64_t framesDrawn = 0;

    Renderer* self = nullptr;
    std::set<const Shader*> failedShaders;
    bool compileFor(const Shader& s) {
        if (failedShaders.count(&s)) return false;
        const std::string e = self->compile(s);
        if (e.empty()) return true;
        failedShaders.insert(&s);
        log().error("shader \"" + s.name() + "\" does not compile: " + e);
        return false;
    }
    Program* program(const Shader& s);
    MeshGpu* mesh(const MeshPtr& m);
    GLuint texture(const TexturePtr& t);
    void applyMaterial(Program& p, const Material& m, int& unit);
    void drawCameras(World& world);
    void drawWidgets(World& world);
    void ensureFont();
    void rebuildGuiFont();
    void playGuiCalls();
    void writeScreenshots();
    int drawCalls = 0, guiDraws = 0, meshesDrawn = 0;
    long trianglesDrawn = 0;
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

    glGenBuffers(1, &impl_->instanceVbo);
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
    }
    for (auto& [k, t] : impl_->textures) glDeleteTextures(1, &t.id);
    for (auto& [k, p] : impl_->programs) glDeleteProgram(p.id);
    glDeleteVertexArrays(1, &impl_->widgetVao);
    glDeleteBuffers(1, &impl_->widgetVbo);
    glDeleteBuffers(1, &impl_->instanceVbo);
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

std::string Renderer::compile(const Shader& shader) {
    std::string log;
    const GlslTarget t = impl_->settings.target;
    GLuint vs = compileStage(GL_VERTEX_SHADER, shader.stageSource(t, ShaderStage::Vertex), log);
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, shader.stageSource(t, ShaderStage::Fragment), log);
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
    Program& slot = impl_->programs[&shader];
    if (slot.id) glDeleteProgram(slot.id);
    slot = Program{p, {}};
    return "";
}

Program* Renderer::Impl::program(const Shader& s) {
    auto it = programs.find(&s);
    if (it != programs.end()) return it->second.id ? &it->second : nullptr;
    return nullptr;
}

MeshGpu* Renderer::Impl::mesh(const MeshPtr& m) {
    if (!m || m->positions.empty()) return nullptr;
    MeshGpu& g = meshes[m.get()];
    if (g.owner.lock() != m) g = MeshGpu{m, 0, g.vao, g.vbo, g.ibo};  // an old mesh at the same address
    if (g.version == m->version()) return &g;
    if (std::string bad = m->validate(); !bad.empty()) {
        log().error("mesh \"" + m->name + "\" not drawn: " + bad);
        g.version = m->version();
        return nullptr;
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    // Interleaved: position 3, normal 3, uv 2, colour 4.
    const size_t n = m->positions.size();
    std::vector<float> v(n * 12);
    for (size_t i = 0; i < n; ++i) {
        float* d = &v[i * 12];
        const Vec3 p = m->positions[i];
        const Vec3 nn = m->normals.empty() ? Vec3(0, 1, 0) : m->normals[i];
        const Vec2 uv = m->uvs.empty() ? Vec2(0.0f) : m->uvs[i];
        const Vec4 c = m->colors.empty() ? Vec4(1.0f) : m->colors[i];
        const float tmp[12] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
        std::memcpy(d, tmp, sizeof tmp);
    }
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
    glBindVertexArray(0);
    g.version = m->version();
    g.center = (m->boundsMin() + m->boundsMax()) * 0.5f;
    g.radius = 0.0f;
    for (const Vec3& p : m->positions) g.radius = std::max(g.radius, glm::length(p - g.center));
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

void Renderer::Impl::drawCameras(World&) {
    const int w = screen::width(), h = screen::height();
    const auto cams = Camera::enabledCameras();
    glViewport(0, 0, w, h);
    if (cams.empty()) {
        // No camera: a black picture, as a screen with nothing to show.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Opaque meshes, grouped by material and mesh so state changes stay few.
    struct Item {
        const Material* material;
        const Shader* shader;
        MeshGpu* gpu;
        const Mesh* mesh;
        int subMesh;
        Mat4 model;
        Vec3 center;  // world bounding sphere
        float radius;
    };
    std::vector<Item> items;
    items.reserve(MeshRenderer::enabledRenderers().size());
    for (MeshRenderer* r : MeshRenderer::enabledRenderers()) {
        MeshHolder* holder = r->getComponent<MeshHolder>();
        if (!holder || !holder->mesh()) continue;
        MeshGpu* g = mesh(holder->mesh());
        if (!g) continue;
        const Mat4 model = r->object()->localToWorld();
        const auto& mats = r->materials();
        if (mats.empty()) continue;
        const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        const Vec3 center = Vec3(model * Vec4(g->center, 1.0f));
        for (size_t s = 0; s < holder->mesh()->subMeshes.size(); ++s) {
            const Material* mat = mats[std::min(s, mats.size() - 1)].get();
            if (!mat || !mat->shader()) continue;
            items.push_back({mat, mat->shader().get(), g, holder->mesh().get(), int(s), model, center, g->radius * scale});
        }
    }
    Vec3 lightDir = glm::normalize(Vec3(0.3f, -1.0f, 0.5f));
    Vec3 lightColor(1.0f), ambient(0.35f);
    if (Light* l = Light::main()) {
        lightDir = l->object()->forward();
        lightColor = Vec3(l->color) * l->intensity;
        ambient = Vec3(l->ambient);
    }
    for (Camera* cam : cams) {
        if (cam->clear) {
            glClearColor(cam->clearColor.r, cam->clearColor.g, cam->clearColor.b, cam->clearColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Left-handed space: a face is seen from its front when its corners run clockwise.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        const Mat4 viewProj = cam->projection(cam->aspectFor(w, h)) * cam->view();
        const Frustum frustum(viewProj);
        const Shader* curShader = nullptr;
        const Material* curMat = nullptr;
        const Mesh* curMesh = nullptr;
        Program* p = nullptr;
        // Visible items; runs of the same shader, material, mesh and sub-mesh become one
        // instanced draw when the shader takes its placement per instance (aModel), else one
        // draw each with the placement in uniforms.
        // Visible items, each with the mesh it is drawn with: a coarser stand-in when it is small
        // on the screen. Few state changes first; inside a run, near before far, so the depth test
        // spares the shading of what is hidden.
        struct Visible {
            const Item* item;
            const Mesh* mesh;
            MeshGpu* gpu;
            float distance;
        };
        std::vector<Visible> visible;
        visible.reserve(items.size());
        const Vec3 eye = cam->object()->position();
        // Pixels of screen height per unit of size at distance 1.
        const float pixelsPerUnit = float(h) / (2.0f * std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)) * 0.5f));
        for (const Item& it : items) {
            if (!frustum.sphereVisible(it.center, it.radius)) continue;
            const float d = glm::length(it.center - eye);
            Visible v{&it, it.mesh, it.gpu, d};
            if (!it.mesh->lods.empty() && d > 1e-3f) {
                const float pixels = 2.0f * it.radius * pixelsPerUnit / d;
                float best = std::numeric_limits<float>::max();
                for (const MeshLod& lod : it.mesh->lods) {
                    if (!lod.mesh || pixels >= lod.belowPixels || lod.belowPixels >= best) continue;
                    MeshGpu* g = mesh(lod.mesh);
                    if (!g || lod.mesh->subMeshes.size() != it.mesh->subMeshes.size()) continue;
                    best = lod.belowPixels;
                    v.mesh = lod.mesh.get();
                    v.gpu = g;
                }
            }
            visible.push_back(v);
        }
        std::sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) {
            if (a.item->shader != b.item->shader) return a.item->shader < b.item->shader;
            if (a.item->material != b.item->material) return a.item->material < b.item->material;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.item->subMesh != b.item->subMesh) return a.item->subMesh < b.item->subMesh;
            return a.distance < b.distance;
        });
        // Per instance: the model matrix (16 floats) and the normal matrix (9).
        instanceData.clear();
        for (const Visible& v : visible) {
            const float* m = &v.item->model[0][0];
            instanceData.insert(instanceData.end(), m, m + 16);
            const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(v.item->model)));
            const float* n = &normal[0][0];
            instanceData.insert(instanceData.end(), n, n + 9);
        }
        if (!instanceData.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData.size() * sizeof(float)), instanceData.data(),
                         GL_STREAM_DRAW);
        }
        bool instanced = false;
        for (size_t i = 0; i < visible.size();) {
            const Item& it = *visible[i].item;
            const Mesh* drawMesh = visible[i].mesh;
            size_t run = 1;
            while (i + run < visible.size() && visible[i + run].item->shader == it.shader &&
                   visible[i + run].item->material == it.material && visible[i + run].mesh == drawMesh &&
                   visible[i + run].item->subMesh == it.subMesh)
                ++run;
            if (it.shader != curShader) {
                curShader = it.shader;
                p = program(*it.shader);
                if (!p && compileFor(*it.shader)) p = program(*it.shader);
                if (p) {
                    glUseProgram(p->id);
                    glUniformMatrix4fv(p->loc("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
                    glUniform3fv(p->loc("uLightDir"), 1, &lightDir.x);
                    glUniform3fv(p->loc("uLightColor"), 1, &lightColor.x);
                    glUniform3fv(p->loc("uAmbient"), 1, &ambient.x);
                    instanced = glGetAttribLocation(p->id, "aModel") == 4;
                }
                curMat = nullptr;
            }
            if (!p) {
                i += run;
                continue;
            }
            if (it.material != curMat) {
                int unit = 0;
                applyMaterial(*p, *it.material, unit);
                curMat = it.material;
            }
            if (drawMesh != curMesh) {
                glBindVertexArray(visible[i].gpu->vao);
                curMesh = drawMesh;
            }
            const SubMesh& sm = drawMesh->subMeshes[size_t(it.subMesh)];
            const void* first = reinterpret_cast<void*>(size_t(sm.indexStart) * sizeof(std::uint32_t));
            if (instanced) {
                // The instance attributes of this mesh's vertex array, pointed at this run.
                glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
                const GLsizei stride = 25 * sizeof(float);
                const size_t base = i * 25 * sizeof(float);
                for (GLuint c = 0; c < 4; ++c)
                    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                          reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
                for (GLuint c = 0; c < 3; ++c)
                    glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, stride,
                                          reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
                glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT, first, GLsizei(run));
                ++drawCalls;
            } else {
                for (size_t k = 0; k < run; ++k) {
                    const Item& one = *visible[i + k].item;
                    glUniformMatrix4fv(p->loc("uModel"), 1, GL_FALSE, &one.model[0][0]);
                    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(one.model)));
                    glUniformMatrix3fv(p->loc("uNormalMatrix"), 1, GL_FALSE, &normal[0][0]);
                    glDrawElements(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT, first);
                    ++drawCalls;
                }
            }
            meshesDrawn += int(run);
            trianglesDrawn += long(sm.indexCount / 3) * long(run);
            i += run;
        }
        // Sprites after the opaque meshes, blended.
        if (!SpriteRenderer::enabledRenderers().empty()) {
            Program* sp = program(*unlitShader);
            MeshGpu* q = mesh(quad);
            if (sp && q) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
                glDisable(GL_CULL_FACE);  // sprites show from both sides
                glUseProgram(sp->id);
                glUniformMatrix4fv(sp->loc("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
                glBindVertexArray(q->vao);
                for (SpriteRenderer* s : SpriteRenderer::enabledRenderers()) {
                    const Vec2 size = s->size();
                    const Mat4 model = s->object()->localToWorld() * glm::scale(Mat4(1.0f), Vec3(size, 1.0f));
                    glUniformMatrix4fv(sp->loc("uModel"), 1, GL_FALSE, &model[0][0]);
                    glUniform4fv(sp->loc("_Color"), 1, &s->color.x);
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, texture(s->sprite()));
                    glUniform1i(sp->loc("_MainTex"), 0);
                    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
                    ++drawCalls;
                }
                glDepthMask(GL_TRUE);
                glDisable(GL_BLEND);
            }
        }
    }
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
    WidgetList list;
    if (widgetSource) widgetSource(list);
    else canvasWidgets(world, list);
    if (list.items.empty()) return;
    ensureFont();
    Program* p = program(*widgetShader);
    if (!p) return;
    const float sw = float(screen::width()), sh = float(screen::height());
    const Vec2 solidUv(1.0f / 2048.0f);  // the atlas's opaque corner texel
    // Consecutive items that sample the same texture go into one draw.
    struct Batch {
        TexturePtr texture;
        size_t first, count;
    };
    std::vector<Batch> batches;
    widgetVerts.clear();
    auto push = [&](const TexturePtr& tex, Vec2 mn, Vec2 mx, Vec2 uv0, Vec2 uv1, Vec4 c) {
        if (batches.empty() || batches.back().texture != tex) batches.push_back({tex, widgetVerts.size() / 8, 0});
        const float q[6][4] = {{mn.x, mn.y, uv0.x, uv0.y}, {mx.x, mn.y, uv1.x, uv0.y}, {mx.x, mx.y, uv1.x, uv1.y},
                               {mn.x, mn.y, uv0.x, uv0.y}, {mx.x, mx.y, uv1.x, uv1.y}, {mn.x, mx.y, uv0.x, uv1.y}};
        for (const auto& v : q) widgetVerts.insert(widgetVerts.end(), {v[0], v[1], v[2], v[3], c.r, c.g, c.b, c.a});
        batches.back().count += 6;
    };
    const TexturePtr& atlas = font.texture();
    for (const WidgetList::Item& it : list.items) {
        if (it.isText) {
            const WidgetText& t = it.text;
            for (const PlacedGlyph& g :
                 font.layout(t.text, t.min, t.max - t.min, std::max(t.fontSize, 1), t.h, t.v, true))
                push(atlas, g.min, g.max, g.uvMin, g.uvMax, t.color);
        } else {
            const WidgetQuad& q = it.quad;
            const float fill = std::clamp(q.fill, 0.0f, 1.0f);
            if (fill <= 0.0f) continue;
            Vec2 mn = q.min, mx = q.max, uv0(0, 0), uv1(1, 1);
            if (q.vertical) {
                mn.y = q.max.y - (q.max.y - q.min.y) * fill;  // grows upwards from the bottom edge
                uv0.y = 1.0f - fill;
            } else {
                mx.x = q.min.x + (q.max.x - q.min.x) * fill;
                uv1.x = fill;
            }
            if (!q.texture) {
                push(atlas, mn, mx, solidUv, solidUv, q.color);
            } else if (const Glyph* place = font.picture(q.texture)) {
                // Small pictures live in the atlas too, so they batch with the texts.
                const Vec2 span = place->uvMax - place->uvMin;
                push(atlas, mn, mx, place->uvMin + span * uv0, place->uvMin + span * uv1, q.color);
            } else {
                push(q.texture, mn, mx, uv0, uv1, q.color);
            }
        }
    }
    glViewport(0, 0, int(sw), int(sh));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(p->id);
    glUniform2f(p->loc("uScreen"), sw, sh);
    glUniform1i(p->loc("_MainTex"), 0);
    glBindVertexArray(widgetVao);
    glBindBuffer(GL_ARRAY_BUFFER, widgetVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(widgetVerts.size() * sizeof(float)), widgetVerts.data(), GL_STREAM_DRAW);
    for (const Batch& b : batches) {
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
    st.cameras = int(Camera::enabledCameras().size());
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
