#pragma once
// 2D textures: RGBA8 pixels kept on the CPU (readable and writable), uploaded by the renderer
// when the version changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Math.h"

namespace eng {

enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { Repeat, Clamp };

class Texture2D {
public:
    Texture2D() = default;
    Texture2D(int width, int height, Vec4 fill = Vec4(1.0f));

    /// Loads a PNG, JPEG, BMP or TGA file from the asset folder; nullptr with `error` naming the
    /// file and what went wrong.
    static std::shared_ptr<Texture2D> load(const std::string& assetPath, std::string& error);
    /// From an encoded image in memory.
    static std::shared_ptr<Texture2D> decode(const std::uint8_t* data, size_t size, std::string& error);

    std::string name;
    bool mipmaps = true;
    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Repeat;

    int width() const { return width_; }
    int height() const { return height_; }
    /// Row by row from the top, four bytes a pixel.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    void setPixels(int width, int height, std::vector<std::uint8_t> rgba);
    Vec4 pixel(int x, int y) const;
    void setPixel(int x, int y, Vec4 color);
    /// Direct access for writers of many pixels; marks the texture changed.
    std::uint8_t* editPixels() {
        markChanged();
        return pixels_.data();
    }
    void markChanged() { ++version_; }
    std::uint64_t version() const { return version_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
};

using TexturePtr = std::shared_ptr<Texture2D>;

}  // namespace eng
