#pragma once
// The mipmap chain of a volume, made on the CPU. The backend uses it for float volumes, whose
// chain GLES 3.0 cannot make itself; 8-bit volumes get theirs from the GL (render/gl/Volumes.cpp).
// Each level halves each side (never below one texel) and is the mean of the 2x2x2 texels under
// it, an odd edge clamped to the last texel; the chain runs down to 1x1x1.
//
//   for (const VolumeLevel& l : volumeMipmaps(noise))   // level 0 is the volume itself
//       upload(l.width, l.height, l.depth, l.texels);
#include <vector>

#include "render/Texture.h"

namespace eng {

struct VolumeLevel {
    int width = 0, height = 0, depth = 0;
    std::vector<float> texels;  // four floats a texel, 0..1 for an Rgba8 volume
};

std::vector<VolumeLevel> volumeMipmaps(const Texture3D& volume);

}  // namespace eng
