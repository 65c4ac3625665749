#pragma once
// The OpenGL renderer: a frame module that draws every enabled camera's view, then the widgets,
// then the immediate-mode GUI calls of the frame (through Dear ImGui), and presents.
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
};

/// Something the widget pass draws: a textured, coloured rectangle (an image with a fill amount
/// is drawn cut to that amount from the left).
struct WidgetQuad {
    Vec2 min{0.0f}, max{0.0f};  // screen pixels, top-left origin
    Vec4 color{1.0f};
    TexturePtr texture;         // null: a plain colour
    float fill = 1.0f;          // 0..1, from the left (or from the bottom when vertical)
    bool vertical = false;
};
struct WidgetText {
    Vec2 min{0.0f}, max{0.0f};
    std::string text;
    int fontSize = 14;
    Vec4 color{1.0f};
    HAlign h = HAlign::Left;
    VAlign v = VAlign::Top;
};
/// What the widget pass draws in one frame, in order (later items on top).
struct WidgetList {
    struct Item {
        bool isText = false;
        WidgetQuad quad;
        WidgetText text;
    };
    std::vector<Item> items;
};

class Renderer : public FrameModule, public FrameCapturer {
public:
    /// Adds itself to `world`. ok() is false (with error()) when a built-in shader fails.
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
    std::string compile(const Shader& shader);
    FontAtlas& font();
    /// Text of the GL implementation ("4.5 (Core Profile) Mesa ..., llvmpipe").
    std::string glDescription() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    World& world_;
};

}  // namespace eng
