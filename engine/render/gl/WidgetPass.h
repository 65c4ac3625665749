#pragma once
// The widget pass: the frame's finished widget draws (the toolkit's `WidgetDraw`s, or a program's
// own list) laid out as glyph and picture quads without GL (render/RenderList.h: WidgetGeometry)
// and drawn in runs of one texture over the screen. Private to render/gl.
#include <functional>

#include "Storages.h"
#include "core/World.h"
#include "render/FontAtlas.h"
#include "render/RenderList.h"

namespace eng {

class WidgetPass {
public:
    WidgetPass(GlStorages& gl, ShaderPtr widgetShader);
    ~WidgetPass();
    WidgetPass(const WidgetPass&) = delete;
    WidgetPass& operator=(const WidgetPass&) = delete;

    /// Where the list comes from each frame (default: the world's canvases and loose texts).
    void setSource(std::function<void(WidgetList&)> source) { source_ = std::move(source); }
    /// The frame's list, taken before the cameras draw (they are not drawn when it covers the
    /// screen: WidgetList::coversScreen).
    const WidgetList& gather(World& world, int width, int height);
    /// The gathered list; `font` is made ready by `ensureFont` before it is used.
    void draw(FontAtlas& font, const std::function<void()>& ensureFont, int width, int height);

private:
    GlStorages& gl_;
    ShaderPtr shader_;
    std::function<void(WidgetList&)> source_;
    WidgetList widgets_;
    WidgetGeometry geometry_;
    GLuint vao_ = 0, vbo_ = 0;
};

}  // namespace eng
