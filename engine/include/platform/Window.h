#pragma once
// The desktop window on SDL2: a resizable, high-DPI aware window with a GL 3.3 core or a
// GLES 3.0 context (on a page: the canvas, with WebGL 2), and the frame module that turns its
// events into the engine's input (keys, pointer events for the widgets, clicks for the
// immediate-mode GUI, game controllers as fingers on the game's own controls).
//
// Nothing outside engine/platform includes SDL; this header names none of its types.
#include <memory>
#include <string>

#include "core/Math.h"
#include "core/Settings.h"
#include "core/World.h"

namespace eng {

struct WindowSettings {
    std::string title = "Hehua";
    int width = tunable::kReferenceWidth;
    int height = tunable::kReferenceHeight;
    bool gles = false;        // a GLES 3.0 context (as phones have) instead of GL 3.3 core
    bool fullscreen = false;
    bool hidden = false;      // tests and benchmarks draw without showing the window
    bool vsync = true;
    /// On a page: the drawing buffer has at most this many pixels per CSS pixel (0: the device's
    /// own ratio, however high).
    float maxPixelRatio = 0.0f;
    /// The game controllers' bindings (settings/gamepad.json in the asset folder; platform/
    /// Gamepads.h has the format); empty: controllers only walk the menus.
    std::string gamepadBindings;
};

class Window : public FrameModule {
public:
    /// Opens the window and makes its context current; nullptr with `error` set when there is no
    /// display or no such context. The window takes part in `world`'s frames (input first).
    static std::unique_ptr<Window> open(World& world, const WindowSettings& settings, std::string& error);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Polls the window's events: keys, mouse and touch, resizing, quitting.
    void onInput() override;

    bool quitRequested() const { return quit_; }
    /// Game controllers open now (they come and go while the game runs).
    int gamepadsConnected() const;
    void requestQuit() { quit_ = true; }
    /// Shows the frame drawn so far.
    void present();
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    bool gles() const { return gles_; }
    /// Drawable size in pixels (larger than the window's size on a high-DPI screen).
    int drawableWidth() const;
    int drawableHeight() const;

    /// Hands the window to Dear ImGui's SDL2 backend (after the renderer made ImGui's context),
    /// and its per-frame half.
    void attachGui();
    void guiFrame();
    void detachGui();

    /// Puts a mouse or touch event in the window's own event queue, so it takes the same way as a
    /// real one at the next beginFrame (scripted demos and tests). Screen pixels of the drawable;
    /// `finger` 0 is the mouse's left button, 1.. are fingers.
    enum class Synthetic { Down, Move, Up };
    void queueSynthetic(Synthetic what, Vec2 pixels, int finger = 0);
    /// A key going down or up, by SDL's key name ("W", "F12", "Return"); false for an unknown name.
    bool queueSyntheticKey(const std::string& keyName, bool down, bool alt = false);

    /// Where F12 saves screenshots ("." by default).
    void setScreenshotFolder(std::string folder) { screenshotFolder_ = std::move(folder); }

    struct Impl;

private:
    Window(World& world);
    std::unique_ptr<Impl> impl_;
    World& world_;
    bool quit_ = false;
    bool fullscreen_ = false;
    bool gles_ = false;
    bool guiAttached_ = false;
    float maxPixelRatio_ = 0.0f;
    std::string screenshotFolder_ = ".";
};

}  // namespace eng
