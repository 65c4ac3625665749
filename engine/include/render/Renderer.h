#pragma once
// The OpenGL renderer: a frame module that carries out the frame's render list (render/RenderList.h:
// every camera's view with its image effects, then the widgets), then draws the immediate-mode GUI
// calls of the frame (through Dear ImGui), and presents. It reads the world's render scene, or
// makes one of its own when the world has none.
//
// It needs a current GL context (made by the platform's window) for its whole life. Nothing here
// names a GL type, so the game and the app include it without GL headers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/World.h"
#include "render/FontAtlas.h"
#include "render/FrameCapture.h"
#include "render/RenderList.h"
#include "render/Shader.h"
#include "render/Texture.h"

namespace eng {

struct RendererSettings {
    GlslTarget target = GlslTarget::Gl33Core;
    /// The font for widget and GUI texts; empty: the CJK fonts Debian installs are looked for.
    std::string fontPath;
    /// Swaps the window's buffers; called at the end of each frame's GUI pass.
    std::function<void()> present;
    /// The platform half of the GUI's new frame (display size, input); called before ImGui's own.
    std::function<void()> guiPlatformFrame;
    /// Hands the scene drawn so far to the GL after about this many triangles, so that a
    /// software rasterizer's threads fill pixels while the rest is still being sent; 0: never
    /// (a GPU, where a flush only costs). Negative: chosen by the GL in use (a software
    /// renderer, by its name: every 8,000 triangles; else never).
    int flushAfterTriangles = -1;
    /// Makes the mipmaps of 8-bit textures and volumes on the CPU (1) or has the GL make them
    /// (0). Negative: chosen by the GL in use (a software renderer, whose own way compiles a
    /// program for each kind of texture at its first use: on the CPU; else the GL).
    int cpuMipmaps = -1;
};

class Renderer : public FrameModule, public FrameCapturer {
public:
    /// Adds itself to `world`. ok() is false (with error()) when a built-in shader cannot be read
    /// or the widget program does not compile; the lit and unlit programs are compiled when first
    /// drawn, and ok() turns false from the frame where one of them failed (logged once then).
    Renderer(World& world, RendererSettings settings);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool ok() const;
    const std::string& error() const;

    void onRender() override;
    void onGuiBegin() override;
    void onGuiEnd() override;

    /// Where the widget pass takes its list from each frame (the default: the widget toolkit's
    /// canvases, back to front).
    void setWidgetSource(std::function<void(WidgetList&)> source);

    void requestScreenshot(const std::string& path) override;
    /// The pixels of the frame drawn so far (row 0 at the top), RGBA8.
    std::vector<std::uint8_t> readPixels(int& width, int& height) const;

    /// Compiles a shader for the renderer's target; "" when it links, else the compiler's log.
    /// `skinned` compiles its skinned variant (with SKINNED defined), `untextured` the one for
    /// materials without a main texture (with UNTEXTURED defined).
    std::string compile(const Shader& shader, bool skinned = false, bool untextured = false);
    FontAtlas& font();
    /// Text of the GL implementation ("4.5 (Core Profile) Mesa ..., llvmpipe").
    std::string glDescription() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    World& world_;
};

}  // namespace eng
