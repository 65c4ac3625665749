#include "effects/Volumes.h"

#include <algorithm>
#include <cmath>

namespace effects {

std::vector<int> slicePicks(int n, int& counter, eng::Random& random) {
    std::vector<int> picks(size_t(std::max(n, 0)), 0);
    for (int& p : picks) {
        if (++counter >= 6) {
            p = random.range(0, 5);  // 0..4
            counter = 0;
        }
    }
    return picks;
}

std::vector<std::uint32_t> texelsFromBottom(const eng::Texture2D& picture) {
    const int w = picture.width(), h = picture.height();
    std::vector<std::uint32_t> out(size_t(w) * size_t(h));
    const std::uint8_t* px = picture.pixels().data();
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* src = px + size_t(h - 1 - row) * size_t(w) * 4;  // pictures start at the top
        for (int x = 0; x < w; ++x, src += 4)
            out[size_t(row) * w + x] = std::uint32_t(src[0]) | std::uint32_t(src[1]) << 8 | std::uint32_t(src[2]) << 16 |
                                       std::uint32_t(src[3]) << 24;
    }
    return out;
}

bool fillSlices(eng::Texture3D& out, const std::vector<const std::vector<std::uint32_t>*>& sources,
                const std::vector<int>& picks, std::string& error) {
    const int n = out.width();
    const size_t plane = size_t(n) * size_t(n);
    if (out.height() != n || out.depth() != n || out.format() != eng::TexelFormat::Rgba8) {
        error = "the volume is " + std::to_string(out.width()) + "x" + std::to_string(out.height()) + "x" +
                std::to_string(out.depth()) + ", not a cube of 8-bit texels";
        return false;
    }
    if (picks.size() != size_t(n)) {
        error = std::to_string(picks.size()) + " slice picks for " + std::to_string(n) + " slices";
        return false;
    }
    for (size_t s = 0; s < sources.size(); ++s)
        if (!sources[s] || sources[s]->size() != plane) {
            error = "source " + std::to_string(s) + " holds " + std::to_string(sources[s] ? sources[s]->size() : 0) +
                    " texels, not " + std::to_string(n) + "x" + std::to_string(n);
            return false;
        }
    for (int p : picks)
        if (p < 0 || size_t(p) >= sources.size()) {
            error = "slice source " + std::to_string(p) + " does not exist";
            return false;
        }
    // Written in memory order (z, then y, then x): each row of the volume runs across the slices,
    // taking one texel of each slice's source, all at the same place. So the few sources' texels
    // there are read once a row and the row is filled from them by the slice picks. A texel's four
    // bytes are the source's as they are: the 8-bit channels divided by 255 and stored again as 8
    // bits come back unchanged.
    std::vector<std::uint32_t> at(sources.size());
    auto* dst = reinterpret_cast<std::uint32_t*>(out.editBytes());
    for (int k = 0; k < n; ++k)
        for (int y = 0; y < n; ++y) {
            const size_t place = size_t(y) * n + size_t(k);  // column k, row y of a source
            for (size_t s = 0; s < sources.size(); ++s) at[s] = (*sources[s])[place];
            std::uint32_t* row = dst + (size_t(k) * n + size_t(y)) * n;
            for (int i = 0; i < n; ++i) row[i] = at[size_t(picks[size_t(i)])];
        }
    return true;
}

namespace {

// Tileable value noise on a lattice of `period` cells, smooth between lattice points.
struct Lattice {
    int period;
    std::vector<float> values;  // period^3
    Lattice(int p, std::uint32_t seed) : period(std::max(p, 1)), values(size_t(period) * period * period) {
        eng::Random r(seed);
        for (float& v : values) v = r.value();
    }
    float at(int x, int y, int z) const {
        auto wrap = [&](int a) { return ((a % period) + period) % period; };
        return values[(size_t(wrap(z)) * period + size_t(wrap(y))) * period + size_t(wrap(x))];
    }
    // u, v, w in lattice cells.
    float sample(float u, float v, float w) const {
        const int x = int(std::floor(u)), y = int(std::floor(v)), z = int(std::floor(w));
        auto fade = [](float t) { return t * t * (3.0f - 2.0f * t); };
        const float fx = fade(u - float(x)), fy = fade(v - float(y)), fz = fade(w - float(z));
        auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
        const float c00 = lerp(at(x, y, z), at(x + 1, y, z), fx), c10 = lerp(at(x, y + 1, z), at(x + 1, y + 1, z), fx);
        const float c01 = lerp(at(x, y, z + 1), at(x + 1, y, z + 1), fx),
                    c11 = lerp(at(x, y + 1, z + 1), at(x + 1, y + 1, z + 1), fx);
        return lerp(lerp(c00, c10, fy), lerp(c01, c11, fy), fz);
    }
};

}  // namespace

eng::Texture3DPtr cloudNoise(int size, std::uint32_t seed) {
    size = std::clamp(size, 1, 256);
    auto tex = std::make_shared<eng::Texture3D>(size, size, size, eng::TexelFormat::Rgba8);
    tex->name = "cloud noise";
    tex->wrap = eng::TextureWrap::Repeat;
    // Octaves of 4, 8, 16 and 32 cells over the cube (capped by the cube's size), each tiling.
    const int periods[4] = {std::min(4, size), std::min(8, size), std::min(16, size), std::min(32, size)};
    const Lattice octave[4] = {{periods[0], seed}, {periods[1], seed * 7 + 1}, {periods[2], seed * 13 + 2}, {periods[3], seed * 31 + 3}};
    std::uint8_t* out = tex->editBytes();
    const float inv = 1.0f / float(size);
    for (int z = 0; z < size; ++z)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float o[4];
                for (int k = 0; k < 4; ++k) {
                    const float s = float(periods[k]) * inv;
                    o[k] = octave[k].sample(float(x) * s, float(y) * s, float(z) * s);
                }
                // Heaps: the low octaves with their contrast raised, so that about half the volume
                // lies above the middle and the rest is clear between the heaps.
                const float base = 0.6f * o[0] + 0.3f * o[1] + 0.1f * o[2];
                const float r = std::clamp((base - 0.5f) * 2.2f + 0.5f, 0.0f, 1.0f);
                const float g = std::clamp(0.6f * o[2] + 0.4f * o[3], 0.0f, 1.0f);
                const float b = std::clamp(o[3], 0.0f, 1.0f);
                std::uint8_t* t = out + ((size_t(z) * size + size_t(y)) * size + size_t(x)) * 4;
                t[0] = std::uint8_t(r * 255.0f + 0.5f);
                t[1] = std::uint8_t(g * 255.0f + 0.5f);
                t[2] = std::uint8_t(b * 255.0f + 0.5f);
                t[3] = 255;
            }
    return tex;
}

}  // namespace effects
