#pragma once
// Textures: 2D (RGBA8) and 3D (RGBA8 or float) texels kept on the CPU (readable and writable),
// uploaded by the renderer when the version changes; and the one cache of textures read by path.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FieldTypes.h"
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
    /// Like `load` and `decode`, but only the header is read now (its size and limits are checked
    /// at once); the pixels are decoded when something first reads or writes them, so a run that
    /// draws nothing never decodes a picture. A body that fails then is logged once as an error
    /// naming `origin` (and `name`), and the picture is plain opaque white at its header's size.
    static std::shared_ptr<Texture2D> open(const std::string& assetPath, std::string& error);
    static std::shared_ptr<Texture2D> encoded(std::vector<std::uint8_t> bytes, std::string origin,
                                              std::string& error);

    std::string name;
    bool mipmaps = true;
    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Repeat;

    int width() const { return width_; }
    int height() const { return height_; }
    /// Row by row from the top, four bytes a pixel.
    const std::vector<std::uint8_t>& pixels() const {
        if (encoded_) decodeNow();
        return pixels_;
    }
    void setPixels(int width, int height, std::vector<std::uint8_t> rgba);
    Vec4 pixel(int x, int y) const;
    void setPixel(int x, int y, Vec4 color);
    /// Direct access for writers of many pixels; marks the texture changed.
    std::uint8_t* editPixels() {
        if (encoded_) decodeNow();
        markChanged();
        return pixels_.data();
    }
    void markChanged() { ++version_; }
    std::uint64_t version() const { return version_; }
    /// True while the pixels are still only the encoded file (nothing has asked for them).
    bool undecoded() const { return encoded_ != nullptr; }

private:
    struct Encoded {
        std::vector<std::uint8_t> bytes;
        std::string origin;  // what a failure names: the asset path, or the model and image
    };
    void decodeNow() const;

    int width_ = 0;
    int height_ = 0;
    // Decoding on first use fills these from a const reader: the pixels are the picture's all
    // along, only not yet unpacked. Read and written on the main thread, as every texture is.
    mutable std::vector<std::uint8_t> pixels_;
    mutable std::shared_ptr<const Encoded> encoded_;
    std::uint64_t version_ = 1;
};

using TexturePtr = std::shared_ptr<Texture2D>;

enum class TexelFormat { Rgba8, Rgba32F };

/// A volume of texels, `width` x `height` x `depth`, built on the CPU (noise for the sky, colour
/// tables) and uploaded whole. Rgba8 keeps four bytes a texel, Rgba32F four floats; texel (x, y, z)
/// is at index (z * height + y) * width + x. Its mipmaps are made at each upload: by the GL for
/// Rgba8, on the CPU for floats (render/VolumeMipmaps.h), which GLES 3.0 cannot filter itself.
class Texture3D {
public:
    Texture3D(int width, int height, int depth, TexelFormat format);

    std::string name;
    bool mipmaps = true;
    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Repeat;

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    TexelFormat format() const { return format_; }
    size_t texelCount() const { return size_t(width_) * size_t(height_) * size_t(depth_); }
    /// Rgba8 only: four bytes a texel.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    /// Rgba32F only: four floats a texel.
    const std::vector<float>& floats() const { return floats_; }
    /// Writes one texel (clamped to 0..1 for Rgba8); out-of-range coordinates are ignored.
    void setTexel(int x, int y, int z, Vec4 value);
    Vec4 texel(int x, int y, int z) const;
    /// Direct access for writers of many texels; marks the texture changed. Null for the other format.
    std::uint8_t* editBytes();
    float* editFloats();
    void markChanged() { ++version_; }
    std::uint64_t version() const { return version_; }

private:
    int width_, height_, depth_;
    TexelFormat format_;
    std::vector<std::uint8_t> bytes_;
    std::vector<float> floats_;
    std::uint64_t version_ = 1;
};

using Texture3DPtr = std::shared_ptr<Texture3D>;

namespace textures {
/// The texture of an asset path, read once and shared by everything that names it (mesh and
/// sprite renderers, widget pictures). nullptr when it cannot be read; the reason is put in
/// `firstError` the first time only, so that each bad path is reported once.
TexturePtr byPath(const std::string& assetPath, std::string* firstError = nullptr);
}  // namespace textures

/// A texture field by path (`AssetRef<Texture2D> picture;`) reads through the one cache.
template <>
struct AssetLoader<Texture2D> {
    static TexturePtr load(const std::string& path, std::string& error) {
        std::string first;
        TexturePtr t = textures::byPath(path, &first);
        if (!t) error = first.empty() ? "texture \"" + path + "\" cannot be read" : first;
        return t;
    }
};

}  // namespace eng
