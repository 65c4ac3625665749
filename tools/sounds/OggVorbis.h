#pragma once
// Writing Ogg Vorbis files with libvorbisenc (build-time tools and the tests that make their own
// clips; the game itself only decodes).
//
//   std::vector<float> left = ..., right = ...;
//   std::string error;
//   if (!writeOggVorbis("music/menu.ogg", {&left, &right}, 32000, 0.3f, error)) fail(error);
#include <string>
#include <vector>

namespace sound_tools {

/// Encodes `channels` (one buffer of samples in -1..1 per channel, all of one length; 1 or 2
/// of them) at `rate` as an Ogg Vorbis file of variable bit rate `quality` (-0.1..1; 0.3 is
/// about 80 kbit/s for stereo). The file decodes to exactly as many frames as were given. False
/// with `error` set when the encoder refuses the format or the file cannot be written.
bool writeOggVorbis(const std::string& file, const std::vector<const std::vector<float>*>& channels, int rate,
                    float quality, std::string& error);

}  // namespace sound_tools
