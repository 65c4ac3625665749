#pragma once
// Reading sound files: PCM WAV (16 bits) and Ogg Vorbis (decoded by stb_vorbis), whole (a clip)
// or in pieces (a stream: music). The first bytes say which a file is, not its name.
#include <cstdint>
#include <cstdio>
#include <memory>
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

/// True when `bytes` open an Ogg stream ("OggS").
bool isOgg(const std::uint8_t* bytes, std::size_t have);
/// The end of an Ogg file (its last up to 64 KiB, `tail`): "" when its last page is whole and
/// ends the stream, else what is wrong (a file cut short on the way).
std::string checkOggEnd(const std::uint8_t* tail, std::size_t have);

/// A whole file decoded: interleaved 16-bit samples. "" or what is wrong with it.
std::string decodeSound(const std::vector<std::uint8_t>& bytes, int& rate, int& channels, std::vector<std::int16_t>& samples);

/// A sound file read in pieces (music): the file stays open, a piece at a time is decoded.
class SoundStream {
public:
    virtual ~SoundStream() = default;
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    /// Reads up to `frames` frames into `out` (interleaved); returns the frames read, 0 at the end.
    /// With `loop`, reading goes on from the start without a gap.
    virtual std::size_t read(std::int16_t* out, std::size_t frames, bool loop) = 0;
    bool failed() const { return failed_; }

    /// The stream of `file` (named `name` in errors); nullptr with `error` set.
    static std::unique_ptr<SoundStream> open(const std::string& file, const std::string& name, std::string& error);

protected:
    int rate_ = 0;
    int channels_ = 0;
    bool failed_ = false;
};

}  // namespace eng::audio_detail
