/*
 * Packs images into one atlas and returns each image's place as fractions of the atlas size. Every
 * usable image becomes a padded rectangle, the field grows until all of them fit, and only then
 * are pixels copied and the atlas replaced. A rectangle's `id` is its image's index, which ties
 * the placement back to the input, so the result has one entry per image in the same order.
 */
#include "render/TexturePacker.h"

#include <stb_rect_pack.h>

#include <algorithm>
#include <cstring>

namespace eng {

namespace {
// Places every rectangle in a field of `w` x `h`; true when all fit.
bool place(std::vector<stbrp_rect>& rects, int w, int h) {
    // One node per unit of width lets the packer place at single-texel steps, without rounding
    // widths up.
    std::vector<stbrp_node> nodes(size_t(std::max(w, 1)));
    stbrp_context ctx;
    stbrp_init_target(&ctx, w, h, nodes.data(), int(nodes.size()));
    for (auto& r : rects) r.was_packed = 0;
    return stbrp_pack_rects(&ctx, rects.data(), int(rects.size())) == 1;
}
}  // namespace

std::vector<AtlasRect> packTextures(Texture2D& atlas, const std::vector<TexturePtr>& images, int padding, int maxSize,
                                    std::string* error) {
    padding = std::max(padding, 0);
    maxSize = std::max(maxSize, 1);
    // Each picture takes its size plus the padding to its right and below; the field is the atlas
    // plus one padding, so a picture may still touch the atlas's right and bottom edges.
    std::vector<stbrp_rect> rects;
    for (size_t i = 0; i < images.size(); ++i) {
        const TexturePtr& t = images[i];
        // A null or empty image takes no space, but its index still gets an entry in the result,
        // left at its default.
        if (!t || t->width() <= 0 || t->height() <= 0) continue;
        if (t->width() > maxSize || t->height() > maxSize) {
            if (error)
                *error = "texture " + std::to_string(i) + " (\"" + t->name + "\", " + std::to_string(t->width()) + "x" +
                         std::to_string(t->height()) + ") is larger than the atlas may be (" + std::to_string(maxSize) + ")";
            return {};
        }
        stbrp_rect r{};
        r.id = int(i);
        r.w = t->width() + padding;
        r.h = t->height() + padding;
        rects.push_back(r);
    }
    int w = std::clamp(atlas.width(), 1, maxSize), h = std::clamp(atlas.height(), 1, maxSize);
    // With padding 2, two pictures 31 wide take 33 + 33 = 66, which just fits a 64 wide atlas
    // because the field is 64 + 2.
    while (!place(rects, w + padding, h + padding)) {
        // Growth ends only when both sides are at the limit. The message then names the first
        // rectangle the last attempt left unplaced.
        if (w >= maxSize && h >= maxSize) {
            if (error) {
                size_t first = 0;
                for (const auto& r : rects)
                    if (!r.was_packed) {
                        first = size_t(r.id);
                        break;
                    }
                *error = "the textures do not fit into " + std::to_string(maxSize) + "x" + std::to_string(maxSize) +
                         " texels (texture " + std::to_string(first) + " is left over)";
            }
            return {};
        }
        // The shorter side doubles first, the width on a tie: 64x64, 128x64, 128x128. A side stops
        // at `maxSize` even when that is not a doubling, so 64 grows to 100 if 100 is the limit.
        if ((w <= h && w < maxSize) || h >= maxSize) w = std::min(w * 2, maxSize);
        else h = std::min(h * 2, maxSize);
    }
    std::vector<std::uint8_t> pixels(size_t(w) * size_t(h) * 4, 0);
    // An atlas that keeps its size keeps its old texels between the pictures; after a resize the
    // gaps are transparent black.
    if (atlas.width() == w && atlas.height() == h) pixels = atlas.pixels();
    std::vector<AtlasRect> out(images.size());
    for (const auto& r : rects) {
        const Texture2D& t = *images[size_t(r.id)];
        const auto& src = t.pixels();
        for (int y = 0; y < t.height(); ++y)
            std::memcpy(&pixels[(size_t(r.y + y) * size_t(w) + size_t(r.x)) * 4], &src[size_t(y) * size_t(t.width()) * 4],
                        size_t(t.width()) * 4);
        // The padding is left out: a picture 32 wide at x = 64 in a 128 wide atlas spans 0.5 to
        // 0.75.
        out[size_t(r.id)] = {float(r.x) / float(w), float(r.y) / float(h), float(r.x + t.width()) / float(w),
                             float(r.y + t.height()) / float(h)};
    }
    // Replaced only after every copy, so the atlas may itself be one of the images, and a failed
    // packing leaves its contents alone.
    atlas.setPixels(w, h, std::move(pixels));
    return out;
}

}  // namespace eng
