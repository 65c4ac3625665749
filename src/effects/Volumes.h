#pragma once
// Volumes built on the CPU for the sky and the volume materials: a cube of image slices, and
// tileable cloud noise.
//
//   int counter = 0;                                    // carried from one build to the next
//   std::vector<int> picks = effects::slicePicks(128, counter, world.random());
//   effects::fillSlices(*volume, {&cl, &cl1, &cl2, &cl3, &cl4}, picks);
#include <cstdint>
#include <string>
#include <vector>

#include "core/Random.h"
#include "render/Texture.h"

namespace effects {

/// The source image of each of `n` x-slices: `counter` counts the slices; when it reaches 6 the
/// slice takes a random source 0..4 (inclusive) and the counter restarts at 0, else source 0.
/// With the counter at 0 and n = 128, slices 5, 11, ..., 125 pick at random and it ends at 2.
std::vector<int> slicePicks(int n, int& counter, eng::Random& random);

/// Fills the n x n x n RGBA8 volume `out` so that x-slice i is source picks[i] laid out with its
/// columns along z and its rows along y: texel (i, y, k) = that source's texel at column k, row y.
/// Each source holds n x n colours row by row from the bottom row, as 0xAABBGGRR (red lowest).
/// Empty when the sizes disagree, with `error` saying which.
bool fillSlices(eng::Texture3D& out, const std::vector<const std::vector<std::uint32_t>*>& sources,
                const std::vector<int>& picks, std::string& error);

/// The texels of a picture as 0xAABBGGRR colours, row by row from the bottom row.
std::vector<std::uint32_t> texelsFromBottom(const eng::Texture2D& picture);

/// A size^3 RGBA8 volume of cloud noise that tiles in every direction: red is heaped
/// low-frequency noise, green and blue finer octaves for the edges, alpha 1. The same `seed`
/// gives the same volume.
eng::Texture3DPtr cloudNoise(int size, std::uint32_t seed);

}  // namespace effects
