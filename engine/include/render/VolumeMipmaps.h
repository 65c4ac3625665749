#pragma once
// The mipmap chain of a volume, made on the CPU. The backend uses it for float volumes, whose
// chain GLES 3.0 cannot make itself; 8-bit volumes get theirs from the GL (render/gl/Volumes.cpp).
// Each level halves each side (never below one texel) and is the mean of the 2x2x2 texels under
// it, an odd edge clamped to the last texel; the chain runs down to 1x1x1.
//
//   for (const VolumeLevel& l : volumeMipmaps(noise))   // level 0 is the volume itself
//       upload(l.width, l.height, l.depth, l.texels);
#include <cstdint>
#include <vector>

#include "render/Texture.h"

namespace eng {

struct VolumeLevel {
    int width = 0, height = 0, depth = 0;
    std::vector<float> texels;  // four floats a texel, 0..1 for an Rgba8 volume
};

std::vector<VolumeLevel> volumeMipmaps(const Texture3D& volume);

/// The same chain for RGBA8 texels, kept in bytes: each texel the mean of the texels under it,
/// rounded to the nearest byte. A picture is a volume one texel deep. Level 0 is the caller's
/// own and is not copied: the first entry is level 1 (none for a single texel).
struct ByteLevel {
    int width = 0, height = 0, depth = 0;
    std::vector<std::uint8_t> texels;  // four bytes a texel
};
std::vector<ByteLevel> byteMipmaps(int width, int height, int depth, const std::uint8_t* texels);

}  // namespace eng
