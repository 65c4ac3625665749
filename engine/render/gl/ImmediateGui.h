#pragma once
// The immediate-mode GUI: the frame's `gui::` calls (screen/Gui.h) played through Dear ImGui and
// drawn by its OpenGL backend, with the widgets' font (the characters seen so far; a new one is
// drawn from the next frame on). Private to render/gl.
#include <functional>
#include <set>
#include <vector>

#include <imgui.h>

#include "Storages.h"
#include "render/FontAtlas.h"

namespace eng {

class ImmediateGui {
public:
    /// Needs the GL context; `font` is the widgets' (loaded or not).
    ImmediateGui(GlslTarget target, FontAtlas& font);
    ~ImmediateGui();
    ImmediateGui(const ImmediateGui&) = delete;
    ImmediateGui& operator=(const ImmediateGui&) = delete;

    /// A new GUI frame; `platformFrame` (display size, input) or else the screen's size and the
    /// frame's time. The frame's calls are cleared.
    void begin(const std::function<void()>& platformFrame, int width, int height);
    /// Plays the calls and draws them; false when no frame was begun.
    bool end(FrameStats& stats, int width, int height);
    /// After the frame is presented: the font again with the characters first seen this frame.
    void afterPresent() {
        if (fontDirty_) rebuildFont();
    }

private:
    void rebuildFont();
    void playCalls();

    FontAtlas& font_;
    std::set<ImWchar> chars_;
    std::vector<ImWchar> ranges_;
    bool fontDirty_ = false;
    bool frameOpen_ = false;
};

}  // namespace eng
