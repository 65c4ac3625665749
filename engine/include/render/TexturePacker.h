#pragma once
// The texture packer: puts several textures side by side into one atlas texture.
//
//   Texture2D atlas(512, 512);
//   std::string error;
//   std::vector<AtlasRect> r = packTextures(atlas, {head, body, legs}, 2, 2048, &error);
//   // r[1] is where `body` landed, in atlas coordinates from 0 to 1: a coordinate (u, v) of the
//   // body's own texture becomes (r[1].xMin + u * r[1].width(), r[1].yMin + v * r[1].height()).
//
// - The rectangles come back in the order of the inputs, one each (an empty or missing input
//   gets an empty rectangle at 0 and takes no room).
// - `padding` texels stay free between any two pictures (the atlas border may touch them).
// - The atlas keeps its size when everything fits; otherwise it grows, doubling its shorter side,
//   to at most `maxSize` a side. What does not fit even then is refused: nothing is packed, the
//   atlas is left as it was and `error` says which input did not fit.
// - Coordinates are normalised, with y = 0 at the atlas's first row, as texture coordinates are.
// - The atlas's pixels are written on the CPU; the renderer uploads them as for any texture.
#include <string>
#include <vector>

#include "render/Texture.h"

namespace eng {

struct AtlasRect {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    float width() const { return xMax - xMin; }
    float height() const { return yMax - yMin; }
};

std::vector<AtlasRect> packTextures(Texture2D& atlas, const std::vector<TexturePtr>& images, int padding = 0,
                                    int maxSize = 2048, std::string* error = nullptr);

}  // namespace eng
