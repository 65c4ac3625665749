#pragma once
// Sound: sources on scene objects, a listener, buses with their volumes, streamed music, and an
// output that is a device, a WAV file of the mixed output, or nothing.
//
//   // a scene file's object that rings a gong where it stands
//   {"kind": "AudioSource", "fields": {"clip": "sfx/gong.ogg", "spatial": true, "volume": 0.8}}
//   // an animation clip's event on the player's controller object
//   {"time": 0.3, "method": "playSound", "argument": "sfx/attack.ogg"}
//   // code
//   object->getComponent<eng::AudioSource>()->play();
//
//   * The output (AudioSystem, a frame module): a device (`openDevice`, the window's runs), a
//     WAV file of the mixed output (`openFileOutput`, a loopback device mixed on the main thread,
//     frame by frame, as long as each frame lasted, so a sound started in frame N lies in the
//     file at N frames' length), or none: the headless default, which opens nothing and asks
//     for no device. With no output every call is accepted and nothing sounds.
//   * Clips are WAV (PCM, 16 bits) or Ogg Vorbis files, mono or stereo, by path inside the
//     sound folder (`audio::setSoundRoot`); the file's first bytes say which. A clip is read
//     once and shared by path (while something holds it); mono clips are the ones placed in 3D. A missing, truncated or unreadable file, or a
//     path outside the folder, is one log line naming the file and the object, once; that
//     sound stays silent and the game goes on.
//   * Sources (AudioSource): clip, volume (0..1), pitch, loop, spatial (placed at the object,
//     fading with distance between minDistance and maxDistance) or flat, the bus, playOnStart
//     (plays each time the source is switched on), stream (read in pieces as it plays: music).
//     `play`, `stop` and `playSound(clip)` (a one-shot of another clip from the same place) are
//     reflected, so buttons, clip events and state hooks call them by name. A looping sound
//     or a stream stops when its source is switched off; a one-shot rings out where it was.
//   * The listener (AudioListener, on the main camera) hears from its object's place and
//     heading: +X of the object is the right ear.
//   * Buses: music, effects and interface, each with its volume, under the master volume and
//     mute. While the game is paused (time scale 0) effects pause and music ducks; while a
//     full-screen advertisement shows the game is silent.
//   * A looping sound or a stream asked for before an output is open (the first scene's music,
//     loaded before the window) starts when one opens; a one-shot asked for then is not heard.
//     The same holds for a sound still on its way (`audio::expectLater`, the web page's music).
//   * A looping spatial sound (a place's: a fire, a fountain) fades out over the last quarter
//     of its maxDistance and is not heard beyond it; a one-shot keeps the level it has there.
//   * Voices: at most `maxVoices` sound at once. When another is asked for, the oldest quiet
//     voice (heard at under a tenth of full level) is taken, else the oldest one-shot, else the
//     oldest of all; a stream is never taken. A source's looping sound that lost its voice so
//     starts again as soon as a voice is free (while the source is on).
//   * Volumes outside 0..1 (a scene file, a template, a call) are one log line naming the
//     object and the field; that source stays silent.
//   * A device that goes away while playing is one log line; the game goes on silently.
//
// Only this header is seen by the game; the audio library stays behind it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"
#include "core/World.h"

namespace eng {

class Console;
class AudioSource;
class AudioListener;

enum class AudioBus { Music, Effects, Interface };

/// A decoded sound: interleaved 16-bit samples.
struct SoundClip {
    std::string path;
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
    double seconds() const { return rate && channels ? double(samples.size()) / channels / rate : 0.0; }

    /// The clip at `path` inside the sound folder, read once and shared while held; nullptr
    /// with `error` set (naming the file and what is wrong with it).
    static std::shared_ptr<const SoundClip> load(const std::string& path, std::string& error);
};

namespace audio {
/// The folder clip paths are read from (set by the application at start).
void setSoundRoot(const std::string& folder);
const std::string& soundRoot();
/// The full path of `relative` inside the sound folder, or nothing with `error` set: an
/// absolute path, a ".." or anything but a regular file is refused.
std::optional<std::string> resolve(const std::string& relative, std::string& error);
/// Sounds that are not in the sound folder yet but are on their way (the web page fetches the
/// music after its first frame). Asking for one is no error: a looping sound or a stream waits
/// and starts when it has arrived, a one-shot is not heard.
void expectLater(const std::string& relative);
/// `relative` has arrived (`why` empty), or will not (`why` says what went wrong: one warning
/// naming the file; it stays silent).
void arrived(const std::string& relative, const std::string& why = "");
/// True while `relative` is expected and has not arrived (nor failed to).
bool isComing(const std::string& relative);
/// Counts the arrivals, so the output knows when to start what waited.
unsigned arrivals();
/// Writes interleaved 16-bit samples as a PCM WAV file; false when the file cannot be written.
bool writeWav(const std::string& file, const std::vector<std::int16_t>& samples, int rate, int channels);
}  // namespace audio

/// What one sound asks of the output.
struct PlayRequest {
    std::string clip;
    AudioBus bus = AudioBus::Effects;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool spatial = false;
    bool stream = false;
    float minDistance = 2.0f;
    float maxDistance = 40.0f;
    Vec3 position{0.0f};
    Ref<SceneObject> follow;  // a spatial sound moves with this object while it lives
    std::string who;          // the object, for log lines
};

class AudioSystem : public FrameModule {
public:
    enum class Output { None, Device, File, Loopback };

    explicit AudioSystem(World& world);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// The platform's default output. False (one log line) when there is none: no output.
    bool openDevice();
    /// From now on the mixed output goes into a WAV file at `file`, frame by frame (written as
    /// it goes, whole at close). False (one log line) when the library cannot mix off-device.
    bool openFileOutput(const std::string& file, int rate = 48000);
    /// A loopback output mixed only when `render` asks (tests, benchmarks).
    bool openLoopback(int rate = 48000);
    /// Mixes `frames` stereo frames into `out` (loopback and file outputs; zeros otherwise).
    void render(int frames, std::int16_t* out);
    /// Closes the output (the file is finished); every voice is let go.
    void close();
    Output output() const { return output_; }
    int sampleRate() const { return rate_; }
    /// The stereo samples mixed so far by a file output, when asked to keep them.
    void keepMixed(bool keep) { keepMixed_ = keep; }
    const std::vector<std::int16_t>& mixed() const { return mixed_; }

    // ---- buses ----
    void setBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const { return buses_[static_cast<int>(bus)]; }
    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }
    void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    /// Paused: effects wait and music ducks (also while the time scale is 0).
    void setPaused(bool paused) { pausedByCall_ = paused; }
    bool paused() const { return paused_; }
    /// Silent for as long as it is set (a full-screen advertisement is showing).
    void setAdShowing(bool showing) { adByCall_ = showing; }

    // ---- voices ----
    void setMaxVoices(int n);
    int maxVoices() const { return maxVoices_; }
    /// Starts a sound; its voice id (0: nothing sounds, e.g. no output or a bad clip).
    int play(const PlayRequest& request);
    void stop(int voice);
    bool isPlaying(int voice) const;
    int voicesPlaying() const;
    /// How loud a voice is heard now (volume, bus and distance; 0 when gone).
    float heardLevel(int voice) const;
    /// How far the output has played a voice, in seconds of its clip (a looping stream counts
    /// on over its loops); 0 when gone.
    double playedSeconds(int voice) const;
    /// The voices sounding now.
    struct Playing {
        std::string clip;
        std::string who;
        AudioBus bus = AudioBus::Effects;
        double seconds = 0.0;  // played so far
    };
    std::vector<Playing> playing() const;

    /// Every sound started since the output opened: clip, object, and where it starts in the
    /// mixed output (seconds).
    struct Started {
        std::string clip;
        std::string who;
        double at = 0.0;
    };
    const std::vector<Started>& started() const { return started_; }
    /// Seconds of output mixed so far (file and loopback outputs).
    double mixedSeconds() const { return rate_ ? double(renderedFrames_) / rate_ : 0.0; }

    /// Sets every part of the output that changed (listener, positions, gains, pauses), fills
    /// the streams, and for a file output mixes this frame's length into the file.
    void update(float seconds);
    void onEndOfFrame() override;

    // Used by the components.
    void setListener(AudioListener* listener) { listener_ = listener; }
    AudioListener* listener() const { return listener_; }
    /// Stops the looping voices and streams a source started.
    void stopOwned(const AudioSource* owner);
    void setOwner(int voice, const AudioSource* owner);
    /// A looping sound or stream asked for while there is no output, or whose file is still on
    /// its way: it starts when an output opens and its file is there.
    void waitForOutput(AudioSource& source);
    /// The clips of the sources waiting (the web page fetches these first).
    std::vector<std::string> waitingClips() const;

    struct Impl;

private:
    World& world_;
    std::unique_ptr<Impl> impl_;
    Output output_ = Output::None;
    int rate_ = 0;
    float buses_[3] = {1.0f, 1.0f, 1.0f};
    float master_ = 1.0f;
    bool muted_ = false;
    bool pausedByCall_ = false, adByCall_ = false;
    bool paused_ = false, adShowing_ = false;
    int maxVoices_ = 32;
    AudioListener* listener_ = nullptr;
    std::vector<Started> started_;
    std::uint64_t renderedFrames_ = 0;
    double frameCarry_ = 0.0;
    bool keepMixed_ = false;
    std::vector<std::int16_t> mixed_;
    std::string file_;
    std::vector<Ref<AudioSource>> waiting_;
    std::vector<Ref<AudioSource>> givenUp_;  // looping sounds whose voice another sound took, oldest first
    unsigned arrivalsSeen_ = 0;
    void startWaiting();
    bool hasFreeVoice() const;
    void bringBackGivenUp();
    friend struct Impl;
};

class AudioSource : public Component {
public:
    std::string clip;
    float pitch = 1.0f;
    bool loop = false;
    bool spatial = true;
    bool playOnStart = false;
    bool stream = false;
    AudioBus bus = AudioBus::Effects;
    float minDistance = 2.0f;
    float maxDistance = 40.0f;

    float getVolume() const { return volume_; }
    /// Outside 0..1: one log line naming the object and the field; the source stays silent.
    void setVolume(float v);

    void play();
    void stop();
    void playSound(const std::string& clipPath);
    bool isPlaying() const;

    void onEnabled() override;
    void onDisabled() override;
    static void bind(ClassBuilder<AudioSource>& c);

private:
    int start(const std::string& clipPath, bool looping, bool streamed);
    float volume_ = 1.0f;
    bool badVolume_ = false;
    int voice_ = 0;
};

class AudioListener : public Component {
public:
    void onEnabled() override;
    void onDisabled() override;
    static void bind(ClassBuilder<AudioListener>&) {}
};

/// Every button click in the world plays `clip` on the interface bus (on a UI root).
class ClickSound : public Component {
public:
    std::string clip = "ui/click.ogg";
    float volume = 0.7f;
    void onEnabled() override;
    void onDisabled() override;
    static void bind(ClassBuilder<ClickSound>& c);

private:
    int listener_ = 0;
};

/// The player's volume settings: music, effects, mute, kept in the store under "audio.music",
/// "audio.effects" and "audio.mute" and applied when the component starts (the first scene
/// places it), so they hold from the next start on. Sliders and a toggle call its methods;
/// `musicSlider`, `effectsSlider` and `muteMark` show the values.
class VolumeSettings : public Component {
public:
    Ref<SceneObject> musicSlider;
    Ref<SceneObject> effectsSlider;
    Ref<SceneObject> muteMark;  // switched on while muted

    void onStart() override;
    void onEnabled() override;
    void setMusic(float v);
    void setEffects(float v);
    void toggleMute();
    void setMute(bool m);
    float music() const;
    float effects() const;
    bool mute() const;
    static void bind(ClassBuilder<VolumeSettings>& c);

private:
    void show();
    bool showing_ = false;
};

void registerAudioTypes();
/// The console's `audio` command (`audio out FILE`, `audio expect CLIP`, `audio print`,
/// `audio playing`).
void installAudioConsole(Console& console);

}  // namespace eng
