// Text layout: any bytes (bad UTF-8 included) are laid out in any rectangle at any size without
// a crash, on the CJK font the game uses. The first three bytes choose the size, the alignment
// and the wrap; the rest is the text.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "render/FontAtlas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    static eng::FontAtlas* atlas = [] {
        auto* a = new eng::FontAtlas(512);
        std::string tried, error;
        const std::string font = eng::FontAtlas::findCjkFont("", tried);
        if (font.empty() || !a->load(font, error)) {
            std::fprintf(stderr, "text_fuzz: no font to lay out with (%s)\n", tried.c_str());
            std::abort();
        }
        return a;
    }();
    if (size < 3) return 0;
    const int pixelSize = data[0] % 96;  // 0 included
    const auto h = static_cast<eng::HAlign>(data[1] % 3);
    const auto v = static_cast<eng::VAlign>((data[1] / 3) % 3);
    const bool wrap = data[2] & 1;
    const float width = static_cast<float>(data[2] >> 1) * 4.0f;  // 0 to 508 pixels
    const std::string text = fuzz::text(data + 3, size - 3);
    for (const auto& glyph : atlas->layout(text, eng::Vec2(0.0f), eng::Vec2(width, 200.0f), pixelSize, h, v, wrap))
        (void)glyph;
    return 0;
}
