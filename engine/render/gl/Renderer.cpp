// The OpenGL renderer's frame driver: it builds the frame's render list and hands each part to
// the pass that carries it out. GL is reached through GlApi.h (libepoxy, or WebGL 2 on the page);
// Dear ImGui draws through its OpenGL3 backend, which loads its own GL entry points.
//
// The backend's parts, one job a file (private headers beside them):
//   Storages.h      meshes (Meshes.cpp), textures (Textures.cpp), volumes (Volumes.cpp) and
//                   programs by shader and variant (Programs.cpp): GPU copies made lazily
//   ShadowPass      the sun's shadow map: the casters, depth only, before the cameras
//   SceneDraw       one camera view: the opaque and skinned runs through one loop, then the
//                   blended items
//   EffectPasses    a camera's pass plan (render/PassPlan.h) carried out
//   WidgetPass      the finished widget draws
//   ImmediateGui    the immediate-mode GUI calls through Dear ImGui
//
// Sections: the parts; making and ending; the frame; screenshots and pixels.
#include "render/Renderer.h"

#include <stb_image_write.h>

#include <cstring>

#include "EffectPasses.h"
#include "GlApi.h"
#include "ImmediateGui.h"
#include "SceneDraw.h"
#include "ShadowPass.h"
#include "Storages.h"
#include "WidgetPass.h"
#include "core/Log.h"
#include "render/Camera.h"
#include "render/RenderScene.h"
#include "screen/Screen.h"

namespace eng {

// --- the parts -------------------------------------------------------------------------------

struct Renderer::Impl {
    Impl(World& world, RendererSettings s) : settings(std::move(s)), gl(settings.target) {
        std::string err;
        widgetShader = Shader::find("shaders/widget.glsl", err);
        unlitShader = Shader::find("shaders/unlit.glsl", err);
        litShader = Shader::find("shaders/lit.glsl", err);
        if (!widgetShader || !unlitShader || !litShader) error = err;
        // Only the widget program is compiled now (every first frame draws widgets, the menu's
        // nothing else); the lit and unlit ones when an item first needs them, where a failure is
        // logged once naming the shader and ok() turns false.
        if (widgetShader && error.empty())
            if (std::string e = gl.programs.compile(*widgetShader, ShaderVariant::Plain); !e.empty())
                error = "shader \"" + widgetShader->name() + "\": " + e;
        if (!error.empty()) log().error("renderer: " + error);
        if (settings.flushAfterTriangles < 0 || settings.cpuMipmaps < 0) {
            const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            const std::string renderer = name ? name : "";
            const bool software = renderer.find("llvmpipe") != std::string::npos ||
                                  renderer.find("softpipe") != std::string::npos ||
                                  renderer.find("SwiftShader") != std::string::npos;
            if (settings.flushAfterTriangles < 0) settings.flushAfterTriangles = software ? 8000 : 0;
            if (settings.cpuMipmaps < 0) settings.cpuMipmaps = software ? 1 : 0;
        }
        gl.stats.flushAfterTriangles = settings.flushAfterTriangles;
        gl.textures.cpuMipmaps = gl.volumes.cpuMipmaps = settings.cpuMipmaps > 0;
        shadows = std::make_unique<ShadowPass>(gl);
        scene = std::make_unique<SceneDraw>(gl, *shadows, litShader, unlitShader);
        passes = std::make_unique<EffectPasses>(gl);
        widgets = std::make_unique<WidgetPass>(gl, widgetShader);
        ensureFont();
        gui = std::make_unique<ImmediateGui>(settings.target, font);
        renderScene = world.module<RenderScene>();
        if (!renderScene) {
            ownScene = std::make_unique<RenderScene>(world);
            renderScene = ownScene.get();
        }
    }

    RendererSettings settings;
    std::string error;
    ShaderPtr widgetShader, unlitShader, litShader;
    GlStorages gl;
    FontAtlas font;
    bool fontTried = false;
    std::unique_ptr<ShadowPass> shadows;
    std::unique_ptr<SceneDraw> scene;
    std::unique_ptr<EffectPasses> passes;
    std::unique_ptr<WidgetPass> widgets;
    std::unique_ptr<ImmediateGui> gui;
    // The frame's drawables: the world's render scene, or the renderer's own when it has none.
    RenderScene* renderScene = nullptr;
    std::unique_ptr<RenderScene> ownScene;
    RenderListBuilder builder;
    RenderList list;
    std::vector<std::string> screenshots;
    std::int64_t framesDrawn = 0;

    void ensureFont();
    // A built-in program that failed at its first use makes the renderer not ok from then on.
    void noteLateFailures();
    int camerasCovered = 0;  // the last frame's cameras not drawn under a covering panel

    void drawCameras(World& world, bool covered);
    void writeScreenshots(Renderer& self);
};

// Looks for a font once; the flag is set before the attempt, so a failure is logged a single time
// and texts go without a font from then on.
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
    // Another font than the one asked for is still used, with a warning.
    if (!settings.fontPath.empty() && path != settings.fontPath)
        log().warning("font \"" + settings.fontPath + "\" not found; using \"" + path + "\"");
    if (!font.load(path, err)) log().error(err);
}

// --- making and ending -----------------------------------------------------------------------

Renderer::Renderer(World& world, RendererSettings settings)
    : impl_(std::make_unique<Impl>(world, std::move(settings))), world_(world) {
    world_.addModule(this);
}

Renderer::~Renderer() {
    world_.removeModule(this);
    // The GUI first (it holds the font's bytes), then the passes, then the storages they drew from.
    impl_->gui.reset();
    impl_->widgets.reset();
    impl_->passes.reset();
    impl_->scene.reset();
    impl_->shadows.reset();
}

void Renderer::Impl::noteLateFailures() {
    if (!error.empty()) return;
    for (const ShaderPtr& sh : {litShader, unlitShader})
        if (sh && gl.programs.failed(*sh, ShaderVariant::Plain)) {
            error = "shader \"" + sh->name() + "\" does not compile (at its first use)";
            return;
        }
}

bool Renderer::ok() const {
    impl_->noteLateFailures();
    return impl_->error.empty();
}
const std::string& Renderer::error() const {
    impl_->noteLateFailures();
    return impl_->error;
}
FontAtlas& Renderer::font() {
    impl_->ensureFont();
    return impl_->font;
}
void Renderer::setWidgetSource(std::function<void(WidgetList&)> source) { impl_->widgets->setSource(std::move(source)); }

std::string Renderer::glDescription() const {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString returns null when there is no usable context, which shows as a question mark.
    return std::string(version ? version : "?") + ", " + (renderer ? renderer : "?");
}

std::string Renderer::compile(const Shader& shader, bool skinned, bool untextured) {
    return impl_->gl.programs.compile(shader, skinned      ? ShaderVariant::Skinned
                                              : untextured ? ShaderVariant::Untextured
                                                           : ShaderVariant::Plain);
}

// --- the frame -------------------------------------------------------------------------------

void Renderer::Impl::drawCameras(World& world, bool covered) {
    const int w = screen::width(), h = screen::height();
    builder.build(*renderScene, w, h, list);
    if (covered) {
        // An opaque panel over the whole screen hides every camera: none is drawn (nor its
        // shadows or effects, whose programs are compiled when they first show).
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        camerasCovered = int(list.cameras.size());
        return;
    }
    camerasCovered = 0;
    scene->uploadBones(list);
    shadows->draw(list.shadow, scene->boneTexture());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    if (list.cameras.empty()) {
        // No camera: a black picture, as a screen with nothing to show.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraView& v : list.cameras) {
        switch (v.plan.mode) {
        case PassPlan::Mode::OverSky:
            // The small pictures first: they read nothing of the scene, so a software renderer
            // works on them while the scene is still being sent.
            passes->drawPictures(v);
            scene->draw(v, list, w, h);
            passes->laySky(v);
            break;
        case PassPlan::Mode::Chain: {
            const bool offscreen = passes->beginChain(v);
            scene->draw(v, list, w, h);
            if (offscreen) passes->runChain(v);
            break;
        }
        case PassPlan::Mode::Direct:
            scene->draw(v, list, w, h);
            break;
        }
        world.cameraRendered(*v.camera);
    }
    glBindVertexArray(0);
}

void Renderer::onRender() {
    impl_->gl.stats.reset();
    const int w = screen::width(), h = screen::height();
    const bool covered = impl_->widgets->gather(world_, w, h).coversScreen(w, h);
    impl_->drawCameras(world_, covered);
    impl_->widgets->draw(impl_->font, [this] { impl_->ensureFont(); }, w, h);
}

void Renderer::onGuiBegin() { impl_->gui->begin(impl_->settings.guiPlatformFrame, screen::width(), screen::height()); }

void Renderer::onGuiEnd() {
    if (!impl_->gui->end(impl_->gl.stats, screen::width(), screen::height())) return;
    RenderStats& st = renderStats();
    const FrameStats& fs = impl_->gl.stats;
    st.drawCalls = fs.drawCalls;
    st.guiDrawCalls = fs.guiDraws;
    st.meshesDrawn = fs.meshesDrawn;
    st.trianglesDrawn = fs.triangles;
    st.cameras = int(impl_->list.cameras.size());
    st.camerasCovered = impl_->camerasCovered;
    st.vertexRewrites = impl_->gl.meshes.vertexRewrites();
    impl_->writeScreenshots(*this);
    if (impl_->settings.present) impl_->settings.present();
    ++impl_->framesDrawn;
    impl_->gui->afterPresent();
}

// --- screenshots and pixels ------------------------------------------------------------------

void Renderer::requestScreenshot(const std::string& path) { impl_->screenshots.push_back(path); }

// Returns the current framebuffer as opaque RGBA, top row first, and sets both sizes from the
// screen.
std::vector<std::uint8_t> Renderer::readPixels(int& width, int& height) const {
    width = screen::width();
    height = screen::height();
    std::vector<std::uint8_t> px(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL's rows start at the bottom.
    const size_t row = size_t(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from both ends towards the middle: with height 5, rows 0 and 4 and rows 1 and 3
    // change places and row 2 stays.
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

void Renderer::Impl::writeScreenshots(Renderer& self) {
    if (screenshots.empty()) return;
    int w = 0, h = 0;
    const std::vector<std::uint8_t> px = self.readPixels(w, h);
    for (const std::string& path : screenshots) {
        if (stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
            log().info("screenshot saved: " + path);
            self.reportResult(path, "");
        } else {
            const std::string e = "cannot write the screenshot \"" + path + "\"";
            log().error(e);
            self.reportResult(path, e);
        }
    }
    screenshots.clear();
}

}  // namespace eng
