#pragma once
// Reading PCM WAV files: the header and the data chunk's place, whole or in pieces.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace eng::audio_detail {

struct WavFormat {
    int rate = 0;
    int channels = 0;
    std::uint64_t dataOffset = 0;  // where the samples start in the file
    std::uint64_t dataBytes = 0;
    std::uint64_t frames() const { return channels ? dataBytes / (2u * channels) : 0; }
};

/// Reads the header of `bytes` (the whole file or its first part of `fileSize` bytes). "" when it
/// is a 16-bit PCM WAV of 1 or 2 channels whose data fits in the file, else what is wrong.
std::string readWavHeader(const std::uint8_t* bytes, std::size_t have, std::uint64_t fileSize, WavFormat& format);

/// A WAV file read in pieces (music): the file stays open, a piece at a time is read.
class WavStream {
public:
    ~WavStream();
    bool open(const std::string& file, const std::string& name, std::string& error);
    const WavFormat& format() const { return format_; }
    /// Reads up to `frames` frames into `out` (interleaved); returns the frames read, 0 at the end.
    /// With `loop`, reading goes on from the start without a gap.
    std::size_t read(std::int16_t* out, std::size_t frames, bool loop);
    bool failed() const { return failed_; }

private:
    std::FILE* file_ = nullptr;
    WavFormat format_;
    std::uint64_t position_ = 0;  // frames read
    bool failed_ = false;
};

}  // namespace eng::audio_detail
