/*
 * Holds 2D and 3D texels in main memory and turns image files into RGBA8 pixels. An image first
 * has its header checked, and then goes one of two ways: decode and load unpack it at once, while
 * encoded and open keep the file's bytes and leave the unpacking to decodeNow on the first pixel
 * access. While `encoded_` is set, the size is valid but `pixels_` is not filled yet, so code that
 * touches pixels must call decodeNow first. textures::byPath keeps one shared texture per path on
 * top of open.
 */
#include "render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

#include "assets/Assets.h"
#include "core/Log.h"

namespace eng {
namespace {
// Adding 0.5 before the cast rounds to the nearest step instead of down: 0.5 becomes 127.5 + 0.5 =
// 128. The clamp keeps the result within 0 to 255.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture2D::Texture2D(int width, int height, Vec4 fill) {
    // A negative side counts as zero here, as it does in setPixels, so the buffer and the stored
    // size agree.
    std::vector<std::uint8_t> px(size_t(std::max(width, 0)) * std::max(height, 0) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = toByte(fill.r);
        px[i + 1] = toByte(fill.g);
        px[i + 2] = toByte(fill.b);
        px[i + 3] = toByte(fill.a);
    }
    setPixels(width, height, std::move(px));
}

namespace {
// Reads the picture's header and checks what it claims before any pixel memory is taken; false
// with `error` saying why. `w` and `h` are the picture's size when it passes.
bool checkHeader(const std::uint8_t* data, size_t size, int& w, int& h, std::string& error) {
    int channels = 0;
    // A picture larger than 4096 x 4096 pixels (64 MB decoded) is refused, whatever its file claims.
    constexpr long long kMaxPixels = 4096LL * 4096LL;
    // The image library takes the length as an int, so this test has to come before the casts
    // below and in decodeBody.
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "the file is too large to be a picture (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) == 0) {
        error = std::string("not a readable image (") + stbi_failure_reason() + ")";
        return false;
    }
    if (w <= 0 || h <= 0) {
        error = "the picture's header gives no size (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)";
        return false;
    }
    // Multiplied in 64 bits, since two large int sides could overflow. The limit is on the area,
    // not on each side: 8192 x 2048 is exactly 16777216 and passes, 8192 x 2049 is refused.
    if (static_cast<long long>(w) * h > kMaxPixels) {
        error = "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, more than the limit of 4096 x 4096 (16777216 pixels)";
        return false;
    }
    // A binary PNM file holds its pixels uncompressed after the header, and the library reads a
    // short one past its end (16-bit samples): one shorter than its pixels is refused.
    if (size >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6')) {
        const long long bytesPerSample = stbi_is_16_bit_from_memory(data, static_cast<int>(size)) ? 2 : 1;
        // The header's own bytes are left out, which makes this a lower bound: a 10 x 10 picture
        // with three 8-bit channels needs at least 300 bytes, with 16-bit samples 600.
        if (static_cast<long long>(size) < static_cast<long long>(w) * h * channels * bytesPerSample) {
            error = "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels, more than its file holds (" + std::to_string(size) + " bytes)";
            return false;
        }
    }
    return true;
}

// The pixels of a picture whose header passed; empty with `error` set when the body is broken.
std::vector<std::uint8_t> decodeBody(const std::uint8_t* data, size_t size, int w, int h, std::string& error) {
    int dw = 0, dh = 0, channels = 0;
    // The final 4 asks for four channels whatever the file holds, which is why the copy below
    // takes w * h * 4 bytes.
    stbi_uc* px = stbi_load_from_memory(data, static_cast<int>(size), &dw, &dh, &channels, 4);
    if (!px) {
        error = std::string("not a readable image (") + stbi_failure_reason() + ")";
        return {};
    }
    std::vector<std::uint8_t> out;
    // Callers index by the header's size, so a body that decodes to another size is rejected
    // rather than copied.
    if (dw == w && dh == h) out.assign(px, px + size_t(w) * h * 4);
    else error = "the picture's pixels are not the size its header gives";
    stbi_image_free(px);
    return out;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& assetPath, std::string& error) {
    std::string why;
    auto full = assets::resolve(assetPath, why);
    if (!full) {
        error = "texture \"" + assetPath + "\": " + why;
        return std::nullopt;
    }
    std::ifstream in(*full, std::ios::binary);
    if (!in) {
        error = "texture \"" + assetPath + "\": cannot open the file";
        return std::nullopt;
    }
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

// Unpacks the body right away, so a broken one reaches the caller as null with `error` set.
std::shared_ptr<Texture2D> Texture2D::decode(const std::uint8_t* data, size_t size, std::string& error) {
    int w = 0, h = 0;
    if (!checkHeader(data, size, w, h, error)) return nullptr;
    std::vector<std::uint8_t> px = decodeBody(data, size, w, h, error);
    if (px.empty()) return nullptr;
    auto t = std::make_shared<Texture2D>();
    t->setPixels(w, h, std::move(px));
    return t;
}

// Checks only the header: the size is known at once, but a broken body passes here and comes to
// light in decodeNow, which logs it.
std::shared_ptr<Texture2D> Texture2D::encoded(std::vector<std::uint8_t> bytes, std::string origin, std::string& error) {
    int w = 0, h = 0;
    if (!checkHeader(bytes.data(), bytes.size(), w, h, error)) return nullptr;
    auto t = std::make_shared<Texture2D>();
    // Set directly, because setPixels would allocate the pixels and drop the encoded bytes.
    t->width_ = w;
    t->height_ = h;
    t->encoded_ = std::make_shared<const Encoded>(Encoded{std::move(bytes), std::move(origin)});
    return t;
}

void Texture2D::decodeNow() const {
    // Moved out before decoding, so the work is tried once: after a failure, later reads find
    // `encoded_` empty and neither retry nor log again. The local pointer keeps the bytes alive
    // until the end of this call.
    const std::shared_ptr<const Encoded> source = std::move(encoded_);
    encoded_.reset();
    std::string error;
    pixels_ = decodeBody(source->bytes.data(), source->bytes.size(), width_, height_, error);
    if (pixels_.empty()) {
        std::string shown = source->origin;
        // A texture from open has its path in both the origin and the name, so the name is added
        // only when the origin lacks it.
        if (!name.empty() && shown.find(name) == std::string::npos) shown += " (\"" + name + "\")";
        log().error(shown + ": " + error + "; drawn plain white");
        pixels_.assign(size_t(width_) * height_ * 4, 255);
    }
}

std::shared_ptr<Texture2D> Texture2D::open(const std::string& assetPath, std::string& error) {
    auto bytes = readFile(assetPath, error);
    if (!bytes) return nullptr;
    std::string why;
    auto t = encoded(std::move(*bytes), "texture \"" + assetPath + "\"", why);
    if (!t) {
        error = "texture \"" + assetPath + "\": " + why;
        return nullptr;
    }
    t->name = assetPath;
    return t;
}

std::shared_ptr<Texture2D> Texture2D::load(const std::string& assetPath, std::string& error) {
    auto bytes = readFile(assetPath, error);
    if (!bytes) return nullptr;
    std::string why;
    auto t = decode(bytes->data(), bytes->size(), why);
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
    // Data that is too short is filled up with 255, opaque white, and surplus bytes are cut off.
    // `pixels_` thus has four bytes for each texel of the stored size.
    rgba.resize(size_t(width_) * height_ * 4, 255);
    pixels_ = std::move(rgba);
    // Encoded bytes left here would be decoded on the next read and replace the new pixels.
    encoded_.reset();
    markChanged();
}

Vec4 Texture2D::pixel(int x, int y) const {
    if (encoded_) decodeNow();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Vec4(0.0f);
    // Rows are packed without gaps: with a width of 4, texel (1, 2) starts at byte (2 * 4 + 1) * 4
    // = 36.
    const std::uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    return Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Texture2D::setPixel(int x, int y, Vec4 c) {
    // Must come before the write, or a later decode would wipe out the edit.
    if (encoded_) decodeNow();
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
    // Only the array that matches the format is filled. The other stays empty, and editBytes or
    // editFloats returns null for it.
    if (format_ == TexelFormat::Rgba8) bytes_.assign(texelCount() * 4, 0);
    else floats_.assign(texelCount() * 4, 0.0f);
}

void Texture3D::setTexel(int x, int y, int z, Vec4 v) {
    if (x < 0 || y < 0 || z < 0 || x >= width_ || y >= height_ || z >= depth_) return;
    // x runs fastest, then y, then z: in a volume 4 wide and 3 high, texel (1, 2, 1) starts at ((1
    // * 3 + 2) * 4 + 1) * 4 = 84.
    const size_t i = ((size_t(z) * height_ + y) * width_ + x) * 4;
    if (format_ == TexelFormat::Rgba8) {
        for (int c = 0; c < 4; ++c) bytes_[i + c] = toByte(v[c]);
    } else {
        // Floats are stored as given, while the byte format clamps to 0 to 1 and rounds.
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
    // Marked when the pointer is handed out, which is before the caller writes through it.
    markChanged();
    return bytes_.empty() ? nullptr : bytes_.data();
}

float* Texture3D::editFloats() {
    markChanged();
    return floats_.empty() ? nullptr : floats_.data();
}

// A path that fails to open is cached as null too, so `firstError` is written only by the call
// that tried the file. A body that turns out broken on decoding does not show up in it, as open
// reads no further than the header.
TexturePtr textures::byPath(const std::string& path, std::string* firstError) {
    // Keyed by the asset folder too: tests switch folders.
    static std::map<std::string, TexturePtr> cache;
    const std::string key = assets::root() + "|" + path;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::string error;
    TexturePtr t = Texture2D::open(path, error);
    if (!t && firstError) *firstError = error;
    return cache[key] = t;
}

}  // namespace eng
