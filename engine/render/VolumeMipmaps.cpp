/*
 * Builds the chain of ever smaller levels of a 3D block of RGBA texels, each averaged from the
 * level before it, down to 1 x 1 x 1. volumeMipmaps works in floats and returns the full-size
 * level first. byteMipmaps stays in bytes and returns only the reduced levels, since the caller
 * already holds the full-size one.
 */
#include "render/VolumeMipmaps.h"

#include <algorithm>

namespace eng {

std::vector<VolumeLevel> volumeMipmaps(const Texture3D& t) {
    std::vector<VolumeLevel> levels;
    VolumeLevel base{t.width(), t.height(), t.depth(), {}};
    if (t.format() == TexelFormat::Rgba8) {
        base.texels.resize(t.bytes().size());
        // Bytes are brought to the 0 to 1 range, so both formats go through the same averaging.
        for (size_t i = 0; i < t.bytes().size(); ++i) base.texels[i] = float(t.bytes()[i]) / 255.0f;
    } else {
        base.texels = t.floats();
    }
    levels.push_back(std::move(base));
    // Each side halves on its own, rounding down, and stays at 1 once there: 5 x 3 x 1 goes to 2 x
    // 1 x 1, then 1 x 1 x 1.
    while (levels.back().width > 1 || levels.back().height > 1 || levels.back().depth > 1) {
        // This reference points into `levels` and is good only until the push_back below, so the
        // new level is built in a local first.
        const VolumeLevel& a = levels.back();
        VolumeLevel b{std::max(a.width / 2, 1), std::max(a.height / 2, 1), std::max(a.depth / 2, 1), {}};
        b.texels.assign(size_t(b.width) * b.height * b.depth * 4, 0.0f);
        for (int z = 0; z < b.depth; ++z)
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    float* out = &b.texels[((size_t(z) * b.height + y) * b.width + x) * 4];
                    // The three bits of `k` pick the corner: k = 5 is binary 101, so x + 1, y + 0,
                    // z + 1. On a side of one texel the clamp reads the same texel twice, which
                    // keeps the eight weights of 0.125 adding up to 1.
                    for (int k = 0; k < 8; ++k) {
                        const int sx = std::min(x * 2 + (k & 1), a.width - 1);
                        const int sy = std::min(y * 2 + (k >> 1 & 1), a.height - 1);
                        const int sz = std::min(z * 2 + (k >> 2), a.depth - 1);
                        const float* in = &a.texels[((size_t(sz) * a.height + sy) * a.width + sx) * 4];
                        for (int c = 0; c < 4; ++c) out[c] += in[c] * 0.125f;
                    }
                }
        levels.push_back(std::move(b));
    }
    return levels;
}

std::vector<ByteLevel> byteMipmaps(int width, int height, int depth, const std::uint8_t* texels) {
    std::vector<ByteLevel> levels;
    int w = width, h = height, d = depth;
    const std::uint8_t* in = texels;
    // Null texels give an empty list, and so does a block that is already a single texel.
    while (in && (w > 1 || h > 1 || d > 1)) {
        ByteLevel b{std::max(w / 2, 1), std::max(h / 2, 1), std::max(d / 2, 1), {}};
        b.texels.resize(size_t(b.width) * b.height * b.depth * 4);
        // Two texels a side where the side halves, one where it is already one texel: the same
        // mean as the float chain's eight samples with the edge clamped.
        const int nx = w > 1 ? 2 : 1, ny = h > 1 ? 2 : 1, nz = d > 1 ? 2 : 1;
        // 8 when all three sides halve, 4 or 2 when one or two of them are already at one texel.
        const unsigned count = unsigned(nx * ny * nz);
        for (int z = 0; z < b.depth; ++z)
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    unsigned sum[4] = {0, 0, 0, 0};
                    for (int dz = 0; dz < nz; ++dz)
                        for (int dy = 0; dy < ny; ++dy)
                            for (int dx = 0; dx < nx; ++dx) {
                                const std::uint8_t* t =
                                    &in[((size_t(z * nz + dz) * h + (y * ny + dy)) * w + (x * nx + dx)) * 4];
                                for (int c = 0; c < 4; ++c) sum[c] += t[c];
                            }
                    std::uint8_t* out = &b.texels[((size_t(z) * b.height + y) * b.width + x) * 4];
                    // Adding half the count rounds to nearest: a sum of 6 over 4 texels gives (6 +
                    // 2) / 4 = 2, where plain division gives 1.
                    for (int c = 0; c < 4; ++c) out[c] = std::uint8_t((sum[c] + count / 2) / count);
                }
        levels.push_back(std::move(b));
        // The sizes and `in` must move on together, and are read from the stored level because `b`
        // has been moved from.
        w = levels.back().width;
        h = levels.back().height;
        d = levels.back().depth;
        in = levels.back().texels.data();
    }
    return levels;
}

}  // namespace eng
