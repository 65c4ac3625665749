/*
 * Parses the chunks of 16-bit PCM WAV data and hands out the samples in two ways: SoundClip::load
 * copies the whole data chunk into a shared clip, while WavStream keeps the file open and reads
 * frames as they are asked for. Both go through readWavHeader first and use the offset and size it
 * found. Clip names are relative: resolve turns them into paths under the sound root, which is
 * also part of the clip cache's key. WavStream::open must succeed before read is called. writeWav
 * goes the other way and puts a 44-byte header before the samples.
 */
#include "Wav.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include "audio/Audio.h"

namespace eng {
namespace audio_detail {

namespace {
// Little-endian: the bytes 44 AC 00 00 give 44100. The top byte is widened to unsigned before its
// shift, since 24 places up it would reach the sign bit of an int.
std::uint32_t u32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

// Walks the chunks from offset 12, right after "WAVE", and steps over those it does not know. The
// format is filled in along the way, so after an error it may hold some values and must not be
// used.
std::string readWavHeader(const std::uint8_t* b, std::size_t have, std::uint64_t fileSize, WavFormat& f) {
    if (have < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return "not a WAV file (no RIFF/WAVE header)";
    bool fmt = false;
    std::size_t at = 12;
    while (at + 8 <= have) {
        const std::uint32_t size = u32(b + at + 4);
        const std::uint8_t* body = b + at + 8;
        if (std::memcmp(b + at, "fmt ", 4) == 0) {
            // Only the first 16 bytes of the body are read, so a longer format chunk is accepted
            // and its extra bytes are skipped with the chunk.
            if (size < 16 || at + 8 + 16 > have) return "its format chunk is cut short";
            const int tag = u16(body), channels = u16(body + 2), bits = u16(body + 14);
            f.rate = static_cast<int>(u32(body + 4));
            f.channels = channels;
            if (tag != 1) return "its samples are not plain PCM (format " + std::to_string(tag) + ")";
            if (bits != 16) return "its samples have " + std::to_string(bits) + " bits (16 are read)";
            if (channels < 1 || channels > 2) return "it has " + std::to_string(channels) + " channels (1 or 2 are read)";
            if (f.rate < 8000 || f.rate > 192000) return "its sample rate " + std::to_string(f.rate) + " is out of range";
            fmt = true;
        } else if (std::memcmp(b + at, "data", 4) == 0) {
            if (!fmt) return "its data comes before its format";
            f.dataOffset = at + 8;
            f.dataBytes = size;
            // The sum is made in 64 bits, so a chunk size near 4 GiB cannot wrap round and pass
            // the test.
            if (f.dataOffset + f.dataBytes > fileSize)
                return "it is truncated: the data chunk says " + std::to_string(size) + " bytes, the file holds " +
                       std::to_string(fileSize - f.dataOffset);
            // Also refuses a chunk shorter than one frame: 3 bytes of stereo are 3 / 4 = 0 frames.
            // WavStream::read relies on this when it loops.
            if (f.frames() == 0) return "it holds no samples";
            return "";
        }
        // Chunks start on even offsets: one of 5 bytes takes 8 + 5 and a padding byte, 14 in all.
        at += 8 + size + (size & 1u);
    }
    return fmt ? "it is truncated: no data chunk" : "it has no format chunk";
}

WavStream::~WavStream() {
    if (file_) std::fclose(file_);
}

// When the header is refused the handle stays in file_, and the destructor closes it.
bool WavStream::open(const std::string& file, const std::string& name, std::string& error) {
    file_ = std::fopen(file.c_str(), "rb");
    if (!file_) return error = "\"" + name + "\": cannot be opened", false;
    std::uint8_t head[4096];
    // The header of the data chunk must lie within these first bytes; the samples themselves need
    // not.
    const std::size_t got = std::fread(head, 1, sizeof head, file_);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (std::string why = readWavHeader(head, got, ec ? got : size, format_); !why.empty())
        return error = "\"" + name + "\": " + why, false;
    std::fseek(file_, static_cast<long>(format_.dataOffset), SEEK_SET);
    return true;
}

// Position and counts are in frames, not samples. With 1000 frames in the file and 900 read, a
// request for 300 gives 100 and then, when looping, 200 from the start; without looping it returns
// 100, and 0 the next time.
std::size_t WavStream::read(std::int16_t* out, std::size_t frames, bool loop) {
    std::size_t done = 0;
    const int ch = format_.channels;
    while (done < frames && !failed_) {
        const std::uint64_t left = format_.frames() - position_;
        if (left == 0) {
            if (!loop) break;
            position_ = 0;
            std::fseek(file_, static_cast<long>(format_.dataOffset), SEEK_SET);
            continue;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, frames - done));
        // One item is one frame, so fread returns whole frames. A short count is no failure yet:
        // the loop asks again for the rest, and only a count of 0 ends the stream.
        const std::size_t got = std::fread(out + done * ch, 2u * ch, want, file_);
        if (got == 0) {
            failed_ = true;  // the file changed under us: the stream ends
            break;
        }
        position_ += got;
        done += got;
    }
    return done;
}

}  // namespace audio_detail

namespace audio {
namespace {
// A local static is built on first use, so the root can be set or read while other globals are
// still being initialised.
std::string& rootRef() {
    static std::string r = ".";
    return r;
}
}  // namespace

void setSoundRoot(const std::string& folder) { rootRef() = folder; }
const std::string& soundRoot() { return rootRef(); }

std::optional<std::string> resolve(const std::string& relative, std::string& error) {
    namespace fs = std::filesystem;
    if (relative.empty()) return error = "no clip named", std::nullopt;
    const fs::path p(relative);
    if (p.is_absolute()) return error = "\"" + relative + "\": an absolute path (clips are read from the sound folder)", std::nullopt;
    // Compares whole path parts, not text: "a..b.wav" passes, while "x/../y.wav" is refused even
    // though it would stay inside the folder.
    for (const auto& part : p)
        if (part == "..") return error = "\"" + relative + "\": climbs out of the sound folder", std::nullopt;
    const fs::path full = fs::path(soundRoot()) / p;
    std::error_code ec;
    if (!fs::exists(full, ec)) return error = "\"" + relative + "\": no such sound in the sound folder", std::nullopt;
    if (!fs::is_regular_file(full, ec)) return error = "\"" + relative + "\": not a regular file", std::nullopt;
    return full.string();
}

bool writeWav(const std::string& file, const std::vector<std::int16_t>& samples, int rate, int channels) {
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    auto put32 = [&](std::uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    auto put16 = [&](std::uint16_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    // 100 stereo frames are 200 samples, so 400 bytes; the RIFF size is then 436, the 44-byte
    // header less its first 8 bytes plus the data.
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    out.write("data", 4);
    put32(bytes);
    for (std::int16_t s : samples) put16(static_cast<std::uint16_t>(s));
    return static_cast<bool>(out);
}
}  // namespace audio

// The cache holds weak references: a clip is shared while someone keeps it and read again once all
// have let go. The lock is held during the reading too, so two threads asking for one clip do not
// both load it.
std::shared_ptr<const SoundClip> SoundClip::load(const std::string& path, std::string& error) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::weak_ptr<const SoundClip>> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(audio::soundRoot() + "|" + path); it != cache.end())
        if (auto held = it->second.lock()) return held;
    auto full = audio::resolve(path, error);
    if (!full) return nullptr;
    std::ifstream in(*full, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    audio_detail::WavFormat f;
    if (std::string why = audio_detail::readWavHeader(bytes.data(), bytes.size(), bytes.size(), f); !why.empty())
        return error = "\"" + path + "\": " + why, nullptr;
    auto clip = std::make_shared<SoundClip>();
    clip->path = path;
    clip->rate = f.rate;
    clip->channels = f.channels;
    // Counts samples, not frames; an odd last byte is dropped.
    clip->samples.resize(static_cast<std::size_t>(f.dataBytes / 2));
    std::memcpy(clip->samples.data(), bytes.data() + f.dataOffset, clip->samples.size() * 2);
    // Reached only on success, so a failed load is tried again at the next request.
    cache[audio::soundRoot() + "|" + path] = clip;
    return clip;
}

}  // namespace eng
