/*
 * Reads WAV and Ogg Vorbis sound, either whole into 16-bit samples or piece by piece as a stream.
 * SoundClip::load resolves a path under the sound root, reads the bytes and has decodeSound turn
 * them into samples, while SoundStream::open picks a WAV or Vorbis stream by the first four bytes.
 * Both routes share the WAV header parser, the Ogg end check and the limits of one or two channels
 * at 8000 to 192000 Hz. The helpers report failure as text, and an empty string means success. The
 * code also keeps the sound root and a table of awaited sounds, and writes WAV files.
 */
#include "SoundFile.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include "audio/Audio.h"
#include "core/Log.h"

namespace eng {
namespace audio_detail {

namespace {
// Little-endian: the bytes 44 AC 00 00 (hex) give 44100. The top byte is widened to unsigned
// first, because as an int a value of 0x80 or more shifted by 24 would not fit.
std::uint32_t u32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

// Walks the chunks until it meets the data chunk. The buffer holds the first "have" bytes, which
// may be fewer than fileSize: a stream passes only the head of its file. The format is filled in
// along the way, so f may be used only when the result is empty.
std::string readWavHeader(const std::uint8_t* b, std::size_t have, std::uint64_t fileSize, WavFormat& f) {
    if (have < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return "not a WAV file (no RIFF/WAVE header)";
    bool fmt = false;
    std::size_t at = 12;
    while (at + 8 <= have) {
        const std::uint32_t size = u32(b + at + 4);
        const std::uint8_t* body = b + at + 8;
        if (std::memcmp(b + at, "fmt ", 4) == 0) {
            // All the fields read below lie in the first 16 bytes of the body, so both the
            // declared size and the bytes in hand must cover them.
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
            // The format must have passed its checks before any data is accepted; a data chunk
            // that comes first is refused.
            if (!fmt) return "its data comes before its format";
            f.dataOffset = at + 8;
            f.dataBytes = size;
            // With the data at offset 44, a declared size of 1000 and a file of 544 bytes, the
            // message says 1000 bytes against 500 held.
            if (f.dataOffset + f.dataBytes > fileSize)
                return "it is truncated: the data chunk says " + std::to_string(size) + " bytes, the file holds " +
                       std::to_string(fileSize - f.dataOffset);
            if (f.frames() == 0) return "it holds no samples";
            return "";
        }
        // RIFF pads chunks to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1u);
    }
    return fmt ? "it is truncated: no data chunk" : "it has no format chunk";
}

bool isOgg(const std::uint8_t* b, std::size_t have) { return have >= 4 && std::memcmp(b, "OggS", 4) == 0; }

// Takes the last bytes of a file and returns an empty string if a final page ends exactly there.
// For a page with two segments of 255 and 10 bytes, the length is 27 + 2 + 265 = 294, so in a tail
// of 1000 bytes it must start at 706.
std::string checkOggEnd(const std::uint8_t* tail, std::size_t have) {
    // The last page is the one that ends exactly at the file's end (a page: 27 bytes of header,
    // a table of segment lengths, the segments); it must carry the end-of-stream flag.
    if (have < 27) return "it is truncated: its last page is cut short";
    // Searches backwards from the last place a header fits. Starting one above it lets the
    // unsigned index be tested before it is lowered: with 27 bytes in hand, at starts as 1 and the
    // body sees only 0.
    for (std::size_t at = have - 27 + 1; at-- > 0;) {
        if (std::memcmp(tail + at, "OggS", 4) == 0 && tail[at + 4] == 0) {
            const std::size_t segments = tail[at + 26];
            if (at + 27 + segments <= have) {
                std::size_t body = 0;
                for (std::size_t i = 0; i < segments; ++i) body += tail[at + 27 + i];
                // The letters OggS can also turn up inside packet data. Such a match is passed
                // over unless its lengths add up to the very end.
                if (at + 27 + segments + body == have)
                    return (tail[at + 5] & 0x04) ? "" : "it is truncated: it stops before the end of its stream";
            }
        }
    }
    return "it is truncated: its last page is cut short";
}

namespace {
// The texts are worded to follow the quoted clip name that load() and SoundStream::open() put in
// front. Codes without a text of their own keep their number.
std::string vorbisError(int code) {
    switch (code) {
        case VORBIS_invalid_first_page:
        case VORBIS_missing_capture_pattern: return "not an Ogg Vorbis file it can read";
        case VORBIS_invalid_stream:
        case VORBIS_invalid_setup: return "its Vorbis headers are damaged";
        case VORBIS_unexpected_eof: return "it is truncated";
        case VORBIS_outofmem: return "it needs more memory than there is";
        default: return "its Vorbis stream cannot be decoded (stb_vorbis error " + std::to_string(code) + ")";
    }
}

std::string checkVorbisFormat(int rate, int channels) {
    if (channels < 1 || channels > 2) return "it has " + std::to_string(channels) + " channels (1 or 2 are read)";
    if (rate < 8000 || rate > 192000) return "its sample rate " + std::to_string(rate) + " is out of range";
    return "";
}

// A WAV file in pieces: the file is read on from the data chunk.
class WavStream final : public SoundStream {
public:
    ~WavStream() override {
        // Also covers a failed open(), which returns early and leaves the file to be closed here.
        if (file_) std::fclose(file_);
    }
    std::string open(const std::string& file) {
        file_ = std::fopen(file.c_str(), "rb");
        if (!file_) return "cannot be opened";
        std::uint8_t head[4096];
        const std::size_t got = std::fread(head, 1, sizeof head, file_);
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        // If the file size cannot be asked for, the bytes just read count as the whole file.
        if (std::string why = readWavHeader(head, got, ec ? got : size, format_); !why.empty()) return why;
        rate_ = format_.rate;
        channels_ = format_.channels;
        // The head read went past the header, so the file is set back to the first sample, where
        // read() expects it.
        std::fseek(file_, static_cast<long>(format_.dataOffset), SEEK_SET);
        return "";
    }
    // Returns the frames written, fewer than asked only at the end without a loop or after a
    // failure. With a loop of 100 frames and 250 wanted, the passes give 100, 100 and 50, and
    // position_ ends at 50. The header check refuses a file with no frames, so rewinding always
    // leaves something to read.
    std::size_t read(std::int16_t* out, std::size_t frames, bool loop) override {
        std::size_t done = 0;
        while (done < frames && !failed_) {
            const std::uint64_t left = format_.frames() - position_;
            if (left == 0) {
                if (!loop) break;
                position_ = 0;
                std::fseek(file_, static_cast<long>(format_.dataOffset), SEEK_SET);
                continue;
            }
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, frames - done));
            // One item is one whole frame, 4 bytes in stereo, so got counts frames like position_
            // and done. The bytes go into the samples unchanged, which relies on a little-endian
            // machine.
            const std::size_t got = std::fread(out + done * channels_, 2u * channels_, want, file_);
            if (got == 0) {
                failed_ = true;  // the file changed under us: the stream ends
                break;
            }
            position_ += got;
            done += got;
        }
        return done;
    }

private:
    std::FILE* file_ = nullptr;
    WavFormat format_;
    std::uint64_t position_ = 0;  // frames read
};

// An Ogg Vorbis file in pieces: stb_vorbis reads the file as it decodes (a page at a time).
class VorbisStream final : public SoundStream {
public:
    ~VorbisStream() override {
        if (vorbis_) stb_vorbis_close(vorbis_);
    }
    std::string open(const std::string& file) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) return "cannot be opened";
        // A file cut short is told at the start, not when the music stops halfway.
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        // An Ogg page is at most 27 + 255 + 255 * 255 = 65307 bytes, so 65536 always hold the last
        // one whole. If the size is unknown the tail is empty and the check below refuses the
        // file.
        std::vector<std::uint8_t> tail(static_cast<std::size_t>(std::min<std::uintmax_t>(ec ? 0 : size, 65536)));
        std::fseek(f, -static_cast<long>(tail.size()), SEEK_END);
        const std::size_t got = std::fread(tail.data(), 1, tail.size(), f);
        // The decoder takes the stream to begin at the current position, so the file must be back
        // at its start before it is handed over.
        std::fseek(f, 0, SEEK_SET);
        if (std::string why = checkOggEnd(tail.data(), got); !why.empty()) {
            // The decoder does not own the file yet, so this way out has to close it.
            std::fclose(f);
            return why;
        }
        int error = 0;
        vorbis_ = stb_vorbis_open_file(f, 1, &error, nullptr);  // the file is the decoder's now, closed with it
        if (!vorbis_) return vorbisError(error);               // (and already closed when it refuses the file)
        const stb_vorbis_info info = stb_vorbis_get_info(vorbis_);
        rate_ = static_cast<int>(info.sample_rate);
        channels_ = info.channels;
        // When the format is refused, the decoder stays in vorbis_ and the destructor closes it
        // together with the file.
        return checkVorbisFormat(rate_, channels_);
    }
    std::size_t read(std::int16_t* out, std::size_t frames, bool loop) override {
        std::size_t done = 0;
        bool fromStart = false;  // a loop that gives nothing from its start has nothing to give
        while (done < frames && !failed_) {
            // The size passed in counts single samples, the result counts frames: 1024 stereo
            // frames are asked for as 2048 and come back as 1024.
            const int got = stb_vorbis_get_samples_short_interleaved(vorbis_, channels_, out + done * channels_,
                                                                     static_cast<int>((frames - done) * channels_));
            if (got > 0) {
                done += static_cast<std::size_t>(got);
                fromStart = false;
                continue;
            }
            if (!loop) break;
            // At the end of the stream the first empty result rewinds; a second one straight after
            // fails the stream. Without that test a loop with nothing to decode would spin here
            // forever.
            if (fromStart || !stb_vorbis_seek_start(vorbis_)) {
                failed_ = true;
                break;
            }
            fromStart = true;
        }
        return done;
    }

private:
    stb_vorbis* vorbis_ = nullptr;
};
}  // namespace

// Tells the format from the bytes, not from a file name. Rate and channels may already be written
// when an error comes back, so the outputs count only if the result is empty.
std::string decodeSound(const std::vector<std::uint8_t>& bytes, int& rate, int& channels, std::vector<std::int16_t>& samples) {
    if (isOgg(bytes.data(), bytes.size())) {
        const std::size_t tail = std::min<std::size_t>(bytes.size(), 65536);
        if (std::string why = checkOggEnd(bytes.data() + bytes.size() - tail, tail); !why.empty()) return why;
        int error = 0;
        stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
        if (!v) return vorbisError(error);
        const stb_vorbis_info info = stb_vorbis_get_info(v);
        rate = static_cast<int>(info.sample_rate);
        channels = info.channels;
        // The check comes before the loop because the channel count sizes each piece. The decoder
        // must be closed by hand on each way out from here.
        if (std::string why = checkVorbisFormat(rate, channels); !why.empty()) {
            stb_vorbis_close(v);
            return why;
        }
        // Piece by piece: the length a damaged last page claims is not trusted.
        constexpr std::size_t kPiece = 4096;
        std::size_t done = 0;
        for (;;) {
            // Makes room for one more piece, then trims at the end. For 5000 stereo frames the
            // buffer grows to 8192, 16384 and 18192 samples while 4096, 904 and 0 frames arrive,
            // and it is cut back to 10000.
            samples.resize(done + kPiece * channels);
            const int got = stb_vorbis_get_samples_short_interleaved(v, channels, samples.data() + done,
                                                                     static_cast<int>(kPiece * channels));
            if (got <= 0) break;
            done += static_cast<std::size_t>(got) * channels;
        }
        stb_vorbis_close(v);
        samples.resize(done);
        return done ? "" : "it holds no samples";
    }
    WavFormat f;
    if (std::string why = readWavHeader(bytes.data(), bytes.size(), bytes.size(), f); !why.empty()) {
        // A prefix test against the text of readWavHeader(), so the two must be changed together;
        // SoundStream::open() does the same. Other reasons, such as a wrong bit depth, are passed
        // on as they are.
        return why.rfind("not a WAV file", 0) == 0 ? "not a sound file (neither a WAV nor an Ogg Vorbis file)" : why;
    }
    rate = f.rate;
    channels = f.channels;
    // Two bytes make a sample, and an odd last byte is dropped: 7 bytes give 3 samples. The copy
    // stays inside the buffer because the header check compared the data's end with bytes.size().
    samples.resize(static_cast<std::size_t>(f.dataBytes / 2));
    std::memcpy(samples.data(), bytes.data() + f.dataOffset, samples.size() * 2);
    return "";
}

std::unique_ptr<SoundStream> SoundStream::open(const std::string& file, const std::string& name, std::string& error) {
    // Starts as zeros, so a missing file or one under four bytes is not taken for Ogg. It goes to
    // WavStream, whose open() then gives the reason.
    std::uint8_t magic[4] = {};
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        const std::size_t got = std::fread(magic, 1, sizeof magic, f);
        std::fclose(f);
        (void)got;
    }
    std::string why;
    std::unique_ptr<SoundStream> stream;
    if (isOgg(magic, sizeof magic)) {
        auto v = std::make_unique<VorbisStream>();
        why = v->open(file);
        stream = std::move(v);
    } else {
        auto w = std::make_unique<WavStream>();
        why = w->open(file);
        if (why.rfind("not a WAV file", 0) == 0) why = "not a sound file (neither a WAV nor an Ogg Vorbis file)";
        stream = std::move(w);
    }
    // The error names the clip by the given name, not the full path. Returning null also destroys
    // the half-opened stream, which closes its file.
    if (!why.empty()) return error = "\"" + name + "\": " + why, nullptr;
    return stream;
}

}  // namespace audio_detail

namespace audio {
namespace {
// A static inside the function is built on first use, so the root is ready even if asked for
// during start-up of other globals. Until it is set, it is the current directory.
std::string& rootRef() {
    static std::string r = ".";
    return r;
}

// The sounds on their way: coming, or failed to come (main thread only, like the rest of sound).
enum class Arrival { Coming, Lost };
// Keys are the relative paths exactly as given. Nothing is normalised, so a sound must be
// announced, reported and asked for with the same spelling.
std::unordered_map<std::string, Arrival>& later() {
    static std::unordered_map<std::string, Arrival> m;
    return m;
}
// Goes up only when an awaited sound arrives, not when one is lost, so comparing it with an
// earlier value shows whether something new came.
unsigned arrivalCount = 0;
}  // namespace

// Announcing a lost sound again sets it back to Coming.
void expectLater(const std::string& relative) { later()[relative] = Arrival::Coming; }

// An empty reason means the sound is there and its entry goes; otherwise the entry stays, marked
// Lost. Names that were not announced are ignored.
void arrived(const std::string& relative, const std::string& why) {
    auto it = later().find(relative);
    if (it == later().end()) return;
    if (why.empty()) {
        later().erase(it);
        ++arrivalCount;
        return;
    }
    it->second = Arrival::Lost;
    log().once(LogLevel::Warning, "audio: \"" + relative + "\" did not arrive (" + why + "): it stays silent");
}

bool isComing(const std::string& relative) { return later().count(relative) != 0; }
unsigned arrivals() { return arrivalCount; }

void setSoundRoot(const std::string& folder) { rootRef() = folder; }
const std::string& soundRoot() { return rootRef(); }

// Turns a clip name into a path under the sound root, or sets error and returns nothing. Any ".."
// part is refused, even in "a/../b.wav", which would end up inside the folder again.
std::optional<std::string> resolve(const std::string& relative, std::string& error) {
    namespace fs = std::filesystem;
    if (relative.empty()) return error = "no clip named", std::nullopt;
    const fs::path p(relative);
    if (p.is_absolute()) return error = "\"" + relative + "\": an absolute path (clips are read from the sound folder)", std::nullopt;
    for (const auto& part : p)
        if (part == "..") return error = "\"" + relative + "\": climbs out of the sound folder", std::nullopt;
    const fs::path full = fs::path(soundRoot()) / p;
    std::error_code ec;
    // With an error code these calls do not throw; a failed query counts as no and is reported
    // like a missing file.
    if (!fs::exists(full, ec)) return error = "\"" + relative + "\": no such sound in the sound folder", std::nullopt;
    if (!fs::is_regular_file(full, ec)) return error = "\"" + relative + "\": not a regular file", std::nullopt;
    return full.string();
}

bool writeWav(const std::string& file, const std::vector<std::int16_t>& samples, int rate, int channels) {
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    // Writes the bytes one by one, lowest first, so the file comes out little-endian on any
    // machine.
    auto put32 = [&](std::uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    auto put16 = [&](std::uint16_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The size after this field: 4 for WAVE, 24 for the format chunk and 8 for the data header
    // make 36. With 100 samples it is 236, and the file has 244 bytes.
    put32(36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    put32(static_cast<std::uint32_t>(rate * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    out.write("data", 4);
    put32(bytes);
    for (std::int16_t s : samples) put16(static_cast<std::uint16_t>(s));
    return static_cast<bool>(out);
}
}  // namespace audio

// Clips are shared while somebody holds them: the cache has only weak pointers, so it keeps no
// samples alive. The lock is held through decoding, so two threads asking for one clip decode it
// once, and loads of other clips wait meanwhile.
std::shared_ptr<const SoundClip> SoundClip::load(const std::string& path, std::string& error) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::weak_ptr<const SoundClip>> cache;
    std::lock_guard lock(mutex);
    // The root is part of the key, so after a change of folder the same name does not return the
    // old folder's clip. An expired entry falls through and is replaced below.
    if (auto it = cache.find(audio::soundRoot() + "|" + path); it != cache.end())
        if (auto held = it->second.lock()) return held;
    auto full = audio::resolve(path, error);
    if (!full) return nullptr;
    std::ifstream in(*full, std::ios::binary);
    // If the file cannot be read, this stays empty and decodeSound() refuses it as not a sound
    // file. Failures are not cached, so the next call tries again.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto clip = std::make_shared<SoundClip>();
    if (std::string why = audio_detail::decodeSound(bytes, clip->rate, clip->channels, clip->samples); !why.empty())
        return error = "\"" + path + "\": " + why, nullptr;
    clip->path = path;
    cache[audio::soundRoot() + "|" + path] = clip;
    return clip;
}

}  // namespace eng
