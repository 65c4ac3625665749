#include "render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include "assets/Assets.h"

namespace eng {
namespace {
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture2D::Texture2D(int width, int height, Vec4 fill) {
    std::vector<std::uint8_t> px(size_t(std::max(width, 0)) * std::max(height, 0) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = toByte(fill.r);
        px[i + 1] = toByte(fill.g);
        px[i + 2] = toByte(fill.b);
        px[i + 3] = toByte(fill.a);
    }
    setPixels(width, height, std::move(px));
}

std::shared_ptr<Texture2D> Texture2D::decode(const std::uint8_t* data, size_t size, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The header is read first: a picture larger than 4096 x 4096 pixels (64 MB decoded) is
    // refused before any pixel memory is taken, whatever its file claims.
    constexpr long long kMaxPixels = 4096LL * 4096LL;
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "the file is too large to be a picture (" + std::to_string(size) + " bytes)";
        return nullptr;
    }
    const bool headerRead = stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) != 0;
    if (headerRead && (w <= 0 || h <= 0)) {
        error = "the picture's header gives no size (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)";
        return nullptr;
    }
    if (headerRead && static_cast<long long>(w) * h > kMaxPixels) {
        error = "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, more than the limit of 4096 x 4096 (16777216 pixels)";
        return nullptr;
    }
    // A binary PNM file holds its pixels uncompressed after the header, and the library reads a
    // short one past its end (16-bit samples): one shorter than its pixels is refused.
    if (headerRead && size >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6')) {
        const long long bytesPerSample = stbi_is_16_bit_from_memory(data, static_cast<int>(size)) ? 2 : 1;
        if (static_cast<long long>(size) < static_cast<long long>(w) * h * channels * bytesPerSample) {
            error = "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels, more than its file holds (" + std::to_string(size) + " bytes)";
            return nullptr;
        }
    }
    stbi_uc* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!px) {
        error = std::string("not a readable image (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    auto t = std::make_shared<Texture2D>();
    t->setPixels(w, h, std::vector<std::uint8_t>(px, px + size_t(w) * h * 4));
    stbi_image_free(px);
    return t;
}

std::shared_ptr<Texture2D> Texture2D::load(const std::string& assetPath, std::string& error) {
    std::string why;
    auto full = assets::resolve(assetPath, why);
    if (!full) {
        error = "texture \"" + assetPath + "\": " + why;
        return nullptr;
    }
    std::ifstream in(*full, std::ios::binary);
    if (!in) {
        error = "texture \"" + assetPath + "\": cannot open the file";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = decode(bytes.data(), bytes.size(), why);
    if (!t) {
        error = "texture \"" + assetPath + "\": " + why;
        return nullptr;
    }
    t->name = assetPath;
    return t;
}

void Texture2D::setPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    rgba.resize(size_t(width_) * height_ * 4, 255);
    pixels_ = std::move(rgba);
    markChanged();
}

Vec4 Texture2D::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Vec4(0.0f);
    const std::uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    return Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Texture2D::setPixel(int x, int y, Vec4 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
    markChanged();
}

}  // namespace eng

namespace eng {

Texture3D::Texture3D(int width, int height, int depth, TexelFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), depth_(std::max(depth, 0)), format_(format) {
    if (format_ == TexelFormat::Rgba8) bytes_.assign(texelCount() * 4, 0);
    else floats_.assign(texelCount() * 4, 0.0f);
}

void Texture3D::setTexel(int x, int y, int z, Vec4 v) {
    if (x < 0 || y < 0 || z < 0 || x >= width_ || y >= height_ || z >= depth_) return;
    const size_t i = ((size_t(z) * height_ + y) * width_ + x) * 4;
    if (format_ == TexelFormat::Rgba8) {
        for (int c = 0; c < 4; ++c) bytes_[i + c] = toByte(v[c]);
    } else {
        for (int c = 0; c < 4; ++c) floats_[i + c] = v[c];
    }
    markChanged();
}

Vec4 Texture3D::texel(int x, int y, int z) const {
    if (x < 0 || y < 0 || z < 0 || x >= width_ || y >= height_ || z >= depth_) return Vec4(0.0f);
    const size_t i = ((size_t(z) * height_ + y) * width_ + x) * 4;
    if (format_ == TexelFormat::Rgba8) return Vec4(bytes_[i], bytes_[i + 1], bytes_[i + 2], bytes_[i + 3]) / 255.0f;
    return Vec4(floats_[i], floats_[i + 1], floats_[i + 2], floats_[i + 3]);
}

std::uint8_t* Texture3D::editBytes() {
    markChanged();
    return bytes_.empty() ? nullptr : bytes_.data();
}

float* Texture3D::editFloats() {
    markChanged();
    return floats_.empty() ? nullptr : floats_.data();
}

TexturePtr textures::byPath(const std::string& path, std::string* firstError) {
    // Keyed by the asset folder too: tests switch folders.
    static std::map<std::string, TexturePtr> cache;
    const std::string key = assets::root() + "|" + path;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::string error;
    TexturePtr t = Texture2D::load(path, error);
    if (!t && firstError) *firstError = error;
    return cache[key] = t;
}

}  // namespace eng
