// The output on OpenAL: a device, or a loopback device mixed on the main thread (the WAV file and
// the tests), or nothing. Only this file and the console's commands know the library.
// Sections: the library's state (Impl); outputs (a device, the loopback, a WAV file) and closing;
// buses; playing (distance, voices and their limit, waiting for an output); stopping and what
// is playing; the frame's update (the stored settings, a lost device, the listener, streams, the
// file output).
#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "SoundFile.h"
#include "adnet/SimulatedAdNetwork.h"
#include "audio/Audio.h"
#include "core/Log.h"
#include "core/Time.h"
#include "store/Store.h"

namespace eng {

namespace {
constexpr float kQuiet = 0.1f;          // a voice heard under this is "quiet"
constexpr float kDuck = 0.35f;          // music while paused
// Four pieces of 8192 frames hold about 0.68 s at 48000 Hz. A frame longer than what is still
// queued lets the stream run dry, and update() then starts it again.
constexpr int kStreamBuffers = 4;
constexpr int kStreamFrames = 8192;     // frames per streamed piece
// The limit counts samples, 57,600,000 of two bytes each, so about 115 MB. update() tests it
// before it appends, so the last block kept may reach a little past it.
constexpr std::size_t kKeepLimit = 48000u * 2u * 600u;  // at most ten minutes kept in memory

// The engine's space is left-handed (+Z forward); OpenAL's is right-handed (-Z forward).
void toAl(Vec3 v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

#ifdef ALC_SOFT_loopback
// The loopback functions belong to an extension, so their addresses are asked for at run time.
// They are fetched with no device because `open` is needed before there is one. Nothing here may
// be called until load() has returned true, which needs all three.
struct LoopbackCalls {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    bool load() {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
        open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return open && supported && render;
    }
};
#endif
}  // namespace

// Between calls `device` and `context` are both set or both null, and a null context is how the
// methods know that there is no output.
struct AudioSystem::Impl {
    // A voice keeps its library source for one sound after another. Stopping sets `id` to 0 and
    // leaves the entry in `voices`, which only grows until close() empties it.
    struct Voice {
        int id = 0;
        ALuint source = 0;
        PlayRequest request;
        std::uint64_t order = 0;      // when it started (larger: younger)
        // Compared and passed on, but not owned. play() clears it, setOwner() sets it once the id
        // is known, and stopOwned() clears it when the source lets go.
        const AudioSource* owner = nullptr;
        std::shared_ptr<const SoundClip> clip;
        std::unique_ptr<audio_detail::SoundStream> stream;
        // These are real buffer names only while `stream` is set, so every place that deletes them
        // tests `stream` first.
        ALuint buffers[kStreamBuffers] = {};
        // A stopped source does not mean a finished stream, since it may only have run dry. This
        // flag makes the difference: it is set when no piece is left queued or when stop() is
        // called.
        bool streamEnded = false;
        std::uint64_t framesPlayed = 0;  // a stream's frames in the pieces played and taken back
        bool pausedForGame = false;
        float distanceGain = 1.0f;  // what the distance leaves of it, with the place fade
        float placeFade = 1.0f;
    };
    // One entry per clip path. An entry with an error but no clip remembers a failed load, so the
    // file is not tried again until close() empties the cache.
    struct Cached {
        std::shared_ptr<const SoundClip> clip;
        ALuint buffer = 0;
        std::string error;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
#ifdef ALC_SOFT_loopback
    LoopbackCalls loopback;
#endif
    std::vector<Voice> voices;
    std::map<std::string, Cached> clips;
    std::uint64_t order = 0;
    int nextId = 1;
    std::FILE* file = nullptr;
    std::uint64_t fileFrames = 0;
    bool settingsRead = false;
    double checkClock = 0.0;
    // Shared by the stream reads and the file mix. Each user resizes and overwrites it, so nothing
    // may be kept in it from one step to the next.
    std::vector<std::int16_t> scratch;

    // Library calls act on whichever context is current, and another AudioSystem may have made its
    // own current. Methods that touch sources call this first.
    void current() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }
};

AudioSystem::AudioSystem(World& world) : world_(world), impl_(std::make_unique<Impl>()) { world_.addModule(this); }

// Impl frees none of the library's objects and does not finish the file by itself, so close() has
// to run while it still exists.
AudioSystem::~AudioSystem() {
    close();
    world_.removeModule(this);
}

// Expects `s.device` to be open. On failure it closes the device and nulls both pointers, so the
// callers can simply return false. Null attributes leave the choice of format to the library.
static bool makeContext(AudioSystem::Impl& s, const ALCint* attributes, const char* what) {
    s.context = alcCreateContext(s.device, attributes);
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        log().once(LogLevel::Warning, std::string("audio: the ") + what + " gives no mixing context: the game goes on silently");
        // The context may exist and still have failed to become current. It has to go before the
        // device, because a device that still has a context cannot be closed.
        if (s.context) alcDestroyContext(s.context);
        alcCloseDevice(s.device);
        s.context = nullptr;
        s.device = nullptr;
        return false;
    }
    // The model belongs to the context, so each new one needs it set. distanceGain() computes the
    // same curve and has to change with it.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return true;
}

bool AudioSystem::openDevice() {
    close();
    // The library's own lines would repeat ours (one line says what happened): quiet unless asked.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    impl_->device = alcOpenDevice(nullptr);
    if (!impl_->device) {
        log().once(LogLevel::Warning, "audio: no output device: the game goes on silently");
        return false;
    }
    if (!makeContext(*impl_, nullptr, "output device")) return false;
    ALCint rate = 0;
    alcGetIntegerv(impl_->device, ALC_FREQUENCY, 1, &rate);
    // The device picks its own rate. 48000 stands in if it reports none, since later code
    // multiplies by rate_.
    rate_ = rate > 0 ? rate : 48000;
    output_ = Output::Device;
    // This comes after the context and output_ are set, because the waiting sources call play(),
    // which returns 0 without a context.
    startWaiting();
    log().info("audio: playing on \"" + std::string(alcGetString(impl_->device, ALC_DEVICE_SPECIFIER)) + "\"");
    return true;
}

// A loopback device makes no sound and has no clock of its own: sounds advance only by the frames
// that render() asks for. That lets a file or a test get its mix independently of real time.
bool AudioSystem::openLoopback(int rate) {
    close();
#ifdef ALC_SOFT_loopback
    if (!impl_->loopback.load()) {
        log().once(LogLevel::Warning, "audio: this audio library cannot mix off-device (no ALC_SOFT_loopback): the game goes on silently");
        return false;
    }
    impl_->device = impl_->loopback.open(nullptr);
    if (!impl_->device) {
        log().once(LogLevel::Warning, "audio: the off-device mixer cannot be opened: the game goes on silently");
        return false;
    }
    // Pairs of name and value, closed by a single 0. Head-related filtering is turned off so that
    // the stereo mix is plain panning.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, rate,
#ifdef ALC_HRTF_SOFT
                                 ALC_HRTF_SOFT, ALC_FALSE,
#endif
                                 0};
    // Asked before a context is made with this format, so on refusal there is only the device to
    // close.
    if (!impl_->loopback.supported(impl_->device, rate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
        log().once(LogLevel::Warning, "audio: the off-device mixer cannot mix 16-bit stereo at " + std::to_string(rate) + " Hz");
        alcCloseDevice(impl_->device);
        impl_->device = nullptr;
        return false;
    }
    if (!makeContext(*impl_, attributes, "off-device mixer")) return false;
    rate_ = rate;
    output_ = Output::Loopback;
    startWaiting();
    return true;
#else
    (void)rate;
    log().once(LogLevel::Warning, "audio: this build cannot mix off-device: the game goes on silently");
    return false;
#endif
}

// The path is tried before openLoopback() closes the current output, so a file that cannot be
// written leaves that output as it was. If the mixer itself fails, the earlier output is already
// gone.
bool AudioSystem::openFileOutput(const std::string& path, int rate) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        log().once(LogLevel::Warning, "audio: cannot write the sound file \"" + path + "\": the game goes on silently");
        return false;
    }
    if (!openLoopback(rate)) {
        std::fclose(f);
        return false;
    }
    impl_->file = f;
    impl_->fileFrames = 0;
    file_ = path;
    // The header is written again with the sizes when the file is finished.
    const std::vector<std::int16_t> none;
    std::fclose(f);
    audio::writeWav(path, none, rate, 2);
    // Opened for update so that the header stays and writeSizes() can go back into it. Mode "wb"
    // would empty the file, and "ab" would send each write to the end.
    impl_->file = std::fopen(path.c_str(), "r+b");
    std::fseek(impl_->file, 0, SEEK_END);
    // openLoopback() has set Output::Loopback, where the caller asks for samples. Output::File
    // makes update() mix each frame's length into the file.
    output_ = Output::File;
    return true;
}

// Writes the sizes into the header; the file stays open and is written on at its end.
static void writeSizes(std::FILE* f, std::uint64_t frames) {
    // One frame is two channels of two bytes, so one second at 48000 Hz is 192000 bytes.
    const std::uint32_t bytes = static_cast<std::uint32_t>(frames * 4);
    auto put32 = [&](long at, std::uint32_t v) {
        // WAV numbers are stored low byte first, so the bytes are laid out by hand and do not
        // depend on the machine's own order.
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fseek(f, at, SEEK_SET);
        std::fwrite(b, 1, 4, f);
    };
    // The size at offset 4 counts the file without its first 8 bytes: 36 bytes of the 44-byte
    // header and the samples, so 192036 for that second. The size at offset 40 counts the samples
    // alone. Both offsets hold only for a header of 44 bytes.
    put32(4, 36 + bytes);
    put32(40, bytes);
    // Back to the end, because update() goes on writing samples from wherever the file position
    // is.
    std::fseek(f, 0, SEEK_END);
    std::fflush(f);
}

// Ends any output and may be called with none open, as each step tests what it releases. The order
// is sources, buffers, context, device. `nextId` is not reset, so an id from before cannot match a
// voice of the next output.
void AudioSystem::close() {
    Impl& s = *impl_;
    if (s.context) {
        s.current();
        for (auto& v : s.voices) {
            alSourceStop(v.source);
            // A buffer still attached to a source cannot be deleted. Setting 0 on the stopped
            // source lets go of a single buffer and of a stream's whole queue alike.
            alSourcei(v.source, AL_BUFFER, 0);
            alDeleteSources(1, &v.source);
            if (v.stream) alDeleteBuffers(kStreamBuffers, v.buffers);
        }
        for (auto& [path, c] : s.clips)
            if (c.buffer) alDeleteBuffers(1, &c.buffer);
        // A context must not be current when it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s.context);
    }
    if (s.device) alcCloseDevice(s.device);
    s.voices.clear();
    // The cached buffers went with the old output, so each clip is read again for the next one.
    // Clips that failed get another try too.
    s.clips.clear();
    s.context = nullptr;
    s.device = nullptr;
    if (s.file) {
        writeSizes(s.file, s.fileFrames);
        std::fclose(s.file);
        s.file = nullptr;
    }
    output_ = Output::None;
}

// `out` needs room for two samples per frame, left and right in turn. Rendering moves the playing
// sounds on by that many frames, so asking twice gives two successive stretches.
void AudioSystem::render(int frames, std::int16_t* out) {
    Impl& s = *impl_;
#ifdef ALC_SOFT_loopback
    if (s.device && (output_ == Output::Loopback || output_ == Output::File)) {
        s.current();
        s.loopback.render(s.device, out, frames);
        renderedFrames_ += static_cast<std::uint64_t>(frames);
        return;
    }
#endif
    // With any other output the caller still gets defined samples: silence.
    std::fill(out, out + 2 * frames, std::int16_t(0));
}

void AudioSystem::setBusVolume(AudioBus bus, float volume) {
    // std::clamp lets a NaN through, since its comparisons are all false, so that is caught first.
    // Infinity also becomes 0 here, not 1.
    buses_[static_cast<int>(bus)] = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
}

void AudioSystem::setMasterVolume(float volume) { master_ = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f); }

// Lowering the limit removes no voices. play() only stops adding new ones while there are that
// many or more.
void AudioSystem::setMaxVoices(int n) { maxVoices_ = std::max(1, n); }

// Repeats the library's clamped inverse fall-off for a roll-off of 1, because heardLevel() needs
// the number and the library applies its own unseen. With minDistance 2 and maxDistance 20, a
// sound 8 away gives 2 / (2 + 6) = 0.25, and one 50 away is held at 20 and gives 0.1.
static float distanceGain(const PlayRequest& r, Vec3 listener) {
    if (!r.spatial) return 1.0f;
    const float ref = std::max(0.01f, r.minDistance);
    const float d = std::clamp(length(r.position - listener), ref, std::max(ref, r.maxDistance));
    return ref / (ref + (d - ref));
}

// A place's looping sound is gone beyond its maxDistance: it fades out over the last quarter
// (the library's clamped fall-off would keep every brazier of a stage faintly audible anywhere).
static float placeFade(const PlayRequest& r, Vec3 listener) {
    if (!r.spatial || !r.loop || r.stream) return 1.0f;
    // With minDistance 2 and maxDistance 20 the fade runs from 15 to 20, so at 17.5 half is left.
    // The fade does not start inside minDistance, where the sound is at full level.
    const float far = std::max(r.minDistance, r.maxDistance), from = std::max(r.minDistance, 0.75f * far);
    const float d = length(r.position - listener);
    if (d <= from) return 1.0f;
    if (d >= far) return 0.0f;
    return (far - d) / std::max(1e-3f, far - from);
}

// Without a listener, or when it has no object, the origin serves as the ear.
static Vec3 listenerPosition(AudioListener* l) {
    return l && l->object() ? l->object()->position() : Vec3(0.0f);
}

// Returns the voice's id, or 0 when nothing was started. The sound is fetched before a voice is
// chosen, so a missing or bad clip does not cut off something that is playing. After that the
// voice is emptied, set up for the request and started.
int AudioSystem::play(const PlayRequest& request) {
    Impl& s = *impl_;
    if (!s.context) return 0;
    s.current();
    // The clip (read once per path; a bad one is told once and stays silent).
    std::shared_ptr<const SoundClip> clip;
    std::unique_ptr<audio_detail::SoundStream> stream;
    ALuint buffer = 0;
    const std::string who = request.who.empty() ? std::string("code") : request.who;
    if (audio::isComing(request.clip)) return 0;  // on its way: a loop waits (the source), a one-shot is not heard
    if (request.stream) {
        std::string error;
        auto full = audio::resolve(request.clip, error);
        if (full) stream = audio_detail::SoundStream::open(*full, request.clip, error);
        if (!stream) {
            log().once(LogLevel::Warning, "audio: " + who + ", field clip: " + error + "; it stays silent");
            return 0;
        }
    } else {
        Impl::Cached& c = s.clips[request.clip];
        if (!c.clip && c.error.empty()) {
            c.clip = SoundClip::load(request.clip, c.error);
            if (c.clip) {
                alGenBuffers(1, &c.buffer);
                alBufferData(c.buffer, c.clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, c.clip->samples.data(),
                             static_cast<ALsizei>(c.clip->samples.size() * 2), c.clip->rate);
            }
        }
        if (!c.clip) {
            log().once(LogLevel::Warning, "audio: " + who + ", field clip: " + c.error + "; it stays silent");
            return 0;
        }
        // The voice shares the clip because playedSeconds() needs its rate. The library buffer
        // stays with the cache, and several voices may play it at once.
        clip = c.clip;
        buffer = c.buffer;
    }

    // A voice: a free one, a new one under the limit, else the oldest quiet one, the oldest
    // one-shot, the oldest of all (never a stream).
    Impl::Voice* voice = nullptr;
    for (auto& v : s.voices) {
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        // A stream that has run dry is stopped as well but still has pieces to come, so it does
        // not count as free. hasFreeVoice() and isPlaying() make the same distinction.
        if (state != AL_PLAYING && state != AL_PAUSED && !(v.stream && !v.streamEnded)) {
            voice = &v;
            break;
        }
    }
    if (!voice && static_cast<int>(s.voices.size()) < maxVoices_) {
        Impl::Voice v;
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) {
            log().once(LogLevel::Warning, "audio: the mixer has no more voices");
        } else {
            s.voices.push_back(std::move(v));
            // This points into the vector, so nothing further down may add to `voices`.
            voice = &s.voices.back();
        }
    }
    if (!voice) {
        // Picks the voice that started first among those that qualify. Streams are passed over in
        // all three rounds.
        auto pick = [&](auto&& eligible) -> Impl::Voice* {
            Impl::Voice* best = nullptr;
            for (auto& v : s.voices)
                if (!v.stream && eligible(v) && (!best || v.order < best->order)) best = &v;
            return best;
        };
        // Volume 0.5 on a bus at 0.8 with a distance gain of 0.2 is heard at 0.08, under kQuiet,
        // so such a voice is given up before any louder one.
        voice = pick([&](const Impl::Voice& v) { return heardLevel(v.id) < kQuiet; });
        if (!voice) voice = pick([](const Impl::Voice& v) { return !v.request.loop; });
        if (!voice) voice = pick([](const Impl::Voice&) { return true; });
        // Reached only when every voice is a stream. The new sound is then dropped.
        if (!voice) return 0;
        // A source's loop comes back when a voice is free again.
        if (voice->owner && voice->request.loop)
            givenUp_.emplace_back(const_cast<AudioSource*>(voice->owner));
    }
    // Let the old sound go.
    alSourceStop(voice->source);
    // This also empties a stream's queue, which has to happen before its buffers are deleted
    // below.
    alSourcei(voice->source, AL_BUFFER, 0);
    if (voice->stream) {
        alDeleteBuffers(kStreamBuffers, voice->buffers);
        voice->stream.reset();
    }
    // A fresh id for each sound: whoever still holds the old one finds it no longer playing and
    // cannot stop the new sound by mistake.
    voice->id = s.nextId++;
    voice->request = request;
    voice->order = ++s.order;
    // The caller names the owner afterwards through setOwner(). Keeping the old one would let
    // stopOwned() end a sound that is not its own.
    voice->owner = nullptr;
    voice->clip = clip;
    voice->streamEnded = false;
    voice->framesPlayed = 0;
    voice->pausedForGame = false;
    const ALuint src = voice->source;
    alSourcef(src, AL_PITCH, std::clamp(request.pitch, 0.25f, 4.0f));
    // A sound without a place sits at the origin relative to the listener and has no roll-off, so
    // moving the listener does not change it.
    alSourcei(src, AL_SOURCE_RELATIVE, request.spatial ? AL_FALSE : AL_TRUE);
    alSourcef(src, AL_REFERENCE_DISTANCE, std::max(0.01f, request.minDistance));
    alSourcef(src, AL_MAX_DISTANCE, std::max(request.minDistance, request.maxDistance));
    alSourcef(src, AL_ROLLOFF_FACTOR, request.spatial ? 1.0f : 0.0f);
    float p[3];
    toAl(request.spatial ? request.position : Vec3(0.0f), p);
    alSource3f(src, AL_POSITION, p[0], p[1], p[2]);
    if (stream) {
        voice->stream = std::move(stream);
        // The library would loop only the pieces queued at the moment. Looping is left to the
        // stream's read(), which is told whether the request loops.
        alSourcei(src, AL_LOOPING, AL_FALSE);
        alGenBuffers(kStreamBuffers, voice->buffers);
        const audio_detail::SoundStream& f = *voice->stream;
        s.scratch.resize(static_cast<std::size_t>(kStreamFrames * f.channels()));
        int queued = 0;
        // A short sound may end before all four pieces are filled. The unused buffers stay with
        // the voice and are deleted together with the others.
        for (ALuint b : voice->buffers) {
            const std::size_t got = voice->stream->read(s.scratch.data(), kStreamFrames, request.loop);
            if (!got) break;
            alBufferData(b, f.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.scratch.data(),
                         static_cast<ALsizei>(got * f.channels() * 2), f.rate());
            alSourceQueueBuffers(src, 1, &b);
            ++queued;
        }
        // With nothing queued the source would stay silent while counting as busy, so the voice is
        // marked as ended and can be used again.
        if (!queued) voice->streamEnded = true;
    } else {
        alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(src, AL_LOOPING, request.loop ? AL_TRUE : AL_FALSE);
    }
    voice->placeFade = placeFade(request, listenerPosition(listener_));
    voice->distanceGain = distanceGain(request, listenerPosition(listener_)) * voice->placeFade;
    // Music goes on under a pause at a lower level: a bus at 0.8 becomes 0.28.
    const float bus = busVolume(request.bus) * (request.bus == AudioBus::Music && paused_ ? kDuck : 1.0f);
    // Only the place fade goes into the gain. The library applies the distance itself, and using
    // distanceGain here would count it twice.
    alSourcef(src, AL_GAIN, request.volume * bus * voice->placeFade);
    alSourcePlay(src);
    // An effect started during a pause is played and then paused at once, since pausing a source
    // that has not been started does nothing. The flag lets update() resume it with the rest.
    if (paused_ && request.bus == AudioBus::Effects) {
        alSourcePause(src);
        voice->pausedForGame = true;
    }
    // The time is how far the mix has got, which is where this sound begins. The console's expect
    // and silent commands measure 0.3 s from it.
    started_.push_back({request.clip, who, mixedSeconds()});
    return voice->id;
}

// A source is listed once however often it asks, so startWaiting() plays it once.
void AudioSystem::waitForOutput(AudioSource& source) {
    for (const auto& w : waiting_)
        if (w.get() == &source) return;
    waiting_.emplace_back(&source);
}

std::vector<std::string> AudioSystem::waitingClips() const {
    std::vector<std::string> clips;
    for (const auto& w : waiting_)
        if (const AudioSource* s = w.get()) clips.push_back(s->clip);
    return clips;
}

void AudioSystem::startWaiting() {
    // The list is moved out first, so a source that has to wait again joins the new list and does
    // not disturb this loop. Sources that are gone or no longer running are dropped.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& w : waiting)
        if (AudioSource* s = w.get(); s && s->isRunning()) s->play();
}

// The source and any stream buffers stay with the voice until it is used again or close() runs.
// Marking the stream as ended is what frees the voice, because a stopped stream otherwise passes
// for one that ran dry.
void AudioSystem::stop(int id) {
    Impl& s = *impl_;
    if (!s.context || !id) return;
    s.current();
    for (auto& v : s.voices)
        if (v.id == id) {
            alSourceStop(v.source);
            v.streamEnded = true;
            v.id = 0;
        }
}

// Paused sounds count as playing, and so does a stream that ran dry with more to come. Id 0 is
// refused first because stopped voices carry it.
bool AudioSystem::isPlaying(int id) const {
    const Impl& s = *impl_;
    if (!s.context || !id) return false;
    s.current();
    for (const auto& v : s.voices)
        if (v.id == id) {
            ALint state = 0;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            return state == AL_PLAYING || state == AL_PAUSED || (v.stream && !v.streamEnded);
        }
    return false;
}

int AudioSystem::voicesPlaying() const {
    int n = 0;
    for (const auto& v : impl_->voices) n += isPlaying(v.id) ? 1 : 0;
    return n;
}

// Counted in the sound's own frames, not the mixer's. A 48000 Hz stream with three full pieces
// taken back and an offset of 2400 gives 26976 / 48000 = 0.562 s. A looping stream keeps adding
// up, while a looping clip starts again from 0 at each turn.
double AudioSystem::playedSeconds(int id) const {
    const Impl& s = *impl_;
    if (!s.context || !id) return 0.0;
    s.current();
    for (const auto& v : s.voices)
        if (v.id == id) {
            ALint offset = 0;  // from the first piece still queued
            alGetSourcei(v.source, AL_SAMPLE_OFFSET, &offset);
            const int rate = v.stream ? v.stream->rate() : (v.clip ? v.clip->rate : 0);
            return rate ? double(v.framesPlayed + static_cast<std::uint64_t>(std::max(0, offset))) / rate : 0.0;
        }
    return 0.0;
}

std::vector<AudioSystem::Playing> AudioSystem::playing() const {
    std::vector<Playing> out;
    for (const auto& v : impl_->voices)
        if (isPlaying(v.id)) out.push_back({v.request.clip, v.request.who, v.request.bus, playedSeconds(v.id)});
    return out;
}

// What play() compares when it looks for a voice to give up. Master volume, mute and the lowered
// music of a pause are left out, and the distance is as of the last update() or the start of the
// sound.
float AudioSystem::heardLevel(int id) const {
    for (const auto& v : impl_->voices)
        if (v.id == id && isPlaying(id)) return v.request.volume * busVolume(v.request.bus) * v.distanceGain;
    return 0.0f;
}

// Asks the library about each source without making the context current, so the caller has to do
// that first, as update() does.
bool AudioSystem::hasFreeVoice() const {
    if (static_cast<int>(impl_->voices.size()) < maxVoices_) return true;
    for (const auto& v : impl_->voices) {
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && state != AL_PAUSED && !(v.stream && !v.streamEnded)) return true;
    }
    return false;
}

void AudioSystem::bringBackGivenUp() {
    // Sources that are gone or stopped running are dropped first, so they do not use up a free
    // voice.
    std::erase_if(givenUp_, [](const Ref<AudioSource>& w) { return !w.get() || !w.get()->isRunning(); });
    while (!givenUp_.empty() && hasFreeVoice()) {
        AudioSource* s = givenUp_.front().get();
        // Removed before play() is called, as playing may add to this same list. Each turn takes
        // one entry out, so the loop ends, and the loop given up first comes back first.
        givenUp_.erase(givenUp_.begin());
        if (s && !s->isPlaying()) s->play();
    }
}

// The source is also taken off both lists, or it would be started again later. Its loops and
// streams stop, while a one-shot sounds to its end with the owner cleared, so no voice keeps a
// pointer to the source.
void AudioSystem::stopOwned(const AudioSource* owner) {
    std::erase_if(waiting_, [owner](const Ref<AudioSource>& w) { return w.get() == owner; });
    std::erase_if(givenUp_, [owner](const Ref<AudioSource>& w) { return w.get() == owner; });
    for (auto& v : impl_->voices)
        if (v.owner == owner && v.id) {
            if (v.request.loop || v.stream) stop(v.id);
            v.owner = nullptr;
        }
}

void AudioSystem::setOwner(int id, const AudioSource* owner) {
    for (auto& v : impl_->voices)
        if (v.id == id) v.owner = owner;
}

// One step per frame: settings, arrivals and lost loops, the device check, the pause state, the
// listener, each voice, then the file. Mixing comes last so that the samples written already
// follow this frame's positions and volumes.
void AudioSystem::update(float seconds) {
    Impl& s = *impl_;
    // The player's settings, once the store is there.
    if (!s.settingsRead) {
        if (Store* store = world_.module<Store>()) {
            // Set only when a store is found, so the search is repeated each frame until then and
            // the settings are read once.
            s.settingsRead = true;
            auto read = [&](const char* key, float fallback) {
                auto v = store->get(key);
                // A key that was not stored gives the default without a warning. Only a stored
                // value outside the range is reported.
                if (!v) return fallback;
                const float f = store->getFloat(key, fallback);
                if (!std::isfinite(f) || f < 0.0f || f > 1.0f) {
                    log().once(LogLevel::Warning, std::string("audio: the store's \"") + key + "\" is " + std::to_string(f) +
                                                      ", outside 0..1: the default is used and the stored value kept");
                    return fallback;
                }
                return f;
            };
            setBusVolume(AudioBus::Music, read("audio.music", 1.0f));
            setBusVolume(AudioBus::Effects, read("audio.effects", 1.0f));
            setBusVolume(AudioBus::Interface, busVolume(AudioBus::Effects));  // clicks follow the effects
            setMuted(store->getInt("audio.mute", 0) != 0);
        }
    }
    // The settings above are taken over even with no output, so a later one starts with the right
    // volumes. Everything below needs a context.
    if (!s.context) return;
    s.current();
    if (audio::arrivals() != arrivalsSeen_) {  // a sound that was on its way is here
        // The count is noted before the sources are started, so one change leads to one round of
        // starting.
        arrivalsSeen_ = audio::arrivals();
        startWaiting();
    }
    bringBackGivenUp();
    // A device that went away.
    if (output_ == Output::Device) {
        s.checkClock += seconds;
        if (s.checkClock > 0.5) {
            s.checkClock = 0.0;
#ifdef ALC_CONNECTED
            // Begins as connected: if the library does not know the question it leaves the value
            // alone, and the device is not taken for lost.
            ALCint connected = 1;
            alcGetIntegerv(s.device, ALC_CONNECTED, 1, &connected);
            if (!connected) {
                log().once(LogLevel::Warning, "audio: the output device went away: the game goes on silently");
                close();
                // close() has destroyed the context and the voices, so nothing below may run.
                return;
            }
#endif
        }
    }
    // The earlier state is kept because effects are paused and resumed only in the frame where it
    // changes.
    const bool wasPaused = paused_;
    paused_ = pausedByCall_ || time::scale() == 0.0f;
    adShowing_ = adByCall_;
    if (auto* ads = world_.module<adnet::SimulatedAdNetwork>()) adShowing_ = adShowing_ || ads->showing() != nullptr;

    // The listener.
    if (listener_ && listener_->object()) {
        SceneObject& o = *listener_->object();
        float p[3], f[3], u[3];
        toAl(o.position(), p);
        const Vec3 fw = o.forward(), upv = o.up();
        toAl(fw, f);
        toAl(upv, u);
        // The library takes six numbers, the forward direction and then up. Both are mirrored like
        // the positions, or left and right would be swapped.
        const float orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
        alListener3f(AL_POSITION, p[0], p[1], p[2]);
        alListenerfv(AL_ORIENTATION, orientation);
    }
    // The listener's gain scales the whole mix, so muting or an ad silences everything while the
    // voices play on underneath and keep their places.
    alListenerf(AL_GAIN, muted_ || adShowing_ ? 0.0f : master_);
    const Vec3 ear = listenerPosition(listener_);

    for (auto& v : s.voices) {
        if (!v.id) continue;
        if (v.request.spatial) {
            // When the followed object is gone the sound stays at its last position.
            if (SceneObject* o = v.request.follow.get()) v.request.position = o->position();
            float p[3];
            toAl(v.request.position, p);
            alSource3f(v.source, AL_POSITION, p[0], p[1], p[2]);
            v.placeFade = placeFade(v.request, ear);
            v.distanceGain = distanceGain(v.request, ear) * v.placeFade;
        }
        const float duck = v.request.bus == AudioBus::Music && paused_ ? kDuck : 1.0f;
        // Set anew each frame, so a changed bus volume, a pause or a moving listener is heard
        // without the sound being restarted.
        alSourcef(v.source, AL_GAIN, v.request.volume * busVolume(v.request.bus) * duck * v.placeFade);
        if (v.request.bus == AudioBus::Effects && paused_ != wasPaused) {
            ALint state = 0;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            // Only a sounding voice is paused and flagged, and only flagged ones are resumed, so a
            // finished effect does not start again when the pause ends.
            if (paused_ && state == AL_PLAYING) {
                alSourcePause(v.source);
                v.pausedForGame = true;
            } else if (!paused_ && v.pausedForGame) {
                alSourcePlay(v.source);
                v.pausedForGame = false;
            }
        }
        // Streams: refill the pieces played.
        if (v.stream && !v.streamEnded) {
            const audio_detail::SoundStream& f = *v.stream;
            ALint processed = 0;
            alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
            s.scratch.resize(static_cast<std::size_t>(kStreamFrames * f.channels()));
            bool more = true;
            while (processed-- > 0) {
                ALuint b = 0;
                alSourceUnqueueBuffers(v.source, 1, &b);
                ALint bytes = 0;
                // The size has to be read before the buffer is filled again. It tells how many
                // frames were really played, since the last piece may be shorter: 32768 bytes of
                // stereo are 8192 frames.
                alGetBufferi(b, AL_SIZE, &bytes);
                v.framesPlayed += static_cast<std::uint64_t>(bytes / (2 * f.channels()));
                const std::size_t got = more ? v.stream->read(s.scratch.data(), kStreamFrames, v.request.loop) : 0;
                // The sound is at its end. The remaining played pieces are still taken out and
                // counted, but not filled again.
                if (!got) {
                    more = false;
                    continue;
                }
                alBufferData(b, f.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.scratch.data(),
                             static_cast<ALsizei>(got * f.channels() * 2), f.rate());
                // Queued behind the pieces still waiting, so the order of the sound is kept.
                alSourceQueueBuffers(v.source, 1, &b);
            }
            // An empty queue means that the last piece has been played. The played pieces were
            // taken out above, so a source that ran dry goes on with the new ones and repeats
            // nothing.
            ALint queued = 0, state = 0;
            alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            if (queued == 0) v.streamEnded = true;
            else if (state == AL_STOPPED) alSourcePlay(v.source);  // it ran dry (a long frame): go on
        }
    }

    // A file output mixes this frame's length.
    if (output_ == Output::File && s.file) {
        // The part of a frame left over is carried on, or the file would slowly fall behind the
        // game. At 48000 Hz, 0.0167 s is 801.6 frames: 801 are mixed and 0.6 is kept, so the next
        // such step mixes 802.
        frameCarry_ += static_cast<double>(seconds) * rate_;
        const int frames = static_cast<int>(frameCarry_);
        frameCarry_ -= frames;
        if (frames > 0) {
            s.scratch.resize(static_cast<std::size_t>(frames * 2));
            render(frames, s.scratch.data());
            std::fwrite(s.scratch.data(), 2, s.scratch.size(), s.file);
            // The header is kept up to date twice a second, so a run that is killed leaves a file
            // that reads as far as it got.
            if (s.fileFrames / (rate_ / 2) != (s.fileFrames + frames) / (rate_ / 2)) writeSizes(s.file, s.fileFrames + frames);
            // Added only after the test above, which compares the half seconds before and after
            // this block. At 48000 Hz, going from 23900 to 24701 frames passes the mark at 24000,
            // so the sizes are written.
            s.fileFrames += static_cast<std::uint64_t>(frames);
            if (keepMixed_ && mixed_.size() < kKeepLimit) mixed_.insert(mixed_.end(), s.scratch.begin(), s.scratch.end());
        }
    }
}

// Unscaled time, because a pause may set the time scale to 0. Scaled time would then mix nothing
// into the file and hold up the device check.
void AudioSystem::onEndOfFrame() { update(time::unscaledDelta()); }

}  // namespace eng
