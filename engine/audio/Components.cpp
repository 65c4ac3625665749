// The audio components: sources, the listener, the click of every button, the volume settings.
#include <cmath>

#include "audio/Audio.h"
#include "core/Log.h"
#include "store/Store.h"
#include "widgets/Slider.h"
#include "widgets/UiModule.h"

namespace eng {

namespace {
// Gives null for a component without an object, before world() is asked, and otherwise whatever
// module() returns. Callers below test the result before using it.
AudioSystem* systemOf(const Component& c) { return c.object() ? c.world().module<AudioSystem>() : nullptr; }
std::string who(const Component& c) { return c.kindName() + " on \"" + (c.object() ? c.object()->path() : "?") + "\""; }
}  // namespace

// ---- AudioSource ----------------------------------------------------------------------------------

void AudioSource::setVolume(float v) {
    // NaN fails both comparisons, so isfinite has to catch it. The ends count as valid: 0 and 1
    // pass, 1.5 and -0.1 are refused rather than clamped.
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) {
        log().once(LogLevel::Warning, "audio: " + who(*this) + ", field volume: " + std::to_string(v) +
                                          " is outside 0..1; this source stays silent");
        // It is this flag that makes start() refuse. A volume of 0 set on purpose is valid and
        // still gets a voice. The next valid value clears the flag.
        badVolume_ = true;
        volume_ = 0.0f;
        return;
    }
    badVolume_ = false;
    volume_ = v;
}

// Builds a request from the current fields and returns the voice id. Without an audio system, or
// after a refused volume, it returns 0, which play() reads as no voice.
int AudioSource::start(const std::string& clipPath, bool looping, bool streamed) {
    AudioSystem* system = systemOf(*this);
    if (!system || badVolume_) return 0;
    PlayRequest r;
    r.clip = clipPath;
    r.bus = bus;
    r.volume = volume_;
    r.pitch = pitch;
    r.loop = looping;
    r.spatial = spatial;
    r.stream = streamed;
    r.minDistance = minDistance;
    r.maxDistance = maxDistance;
    r.position = object()->position();
    r.follow = Ref<SceneObject>(object());
    r.who = who(*this);
    const int id = system->play(r);
    // Ownership is how stopOwned(this) later finds voices whose ids are not kept, such as those
    // from playSound().
    system->setOwner(id, this);
    return id;
}

void AudioSource::play() {
    AudioSystem* system = systemOf(*this);
    // voice_ holds a single id, so a looping or streamed voice is stopped before its id is
    // overwritten. Plain one-shots are left to overlap; an older one is then reachable only
    // through its owner.
    if (system && voice_ && (loop || stream)) system->stop(voice_);
    voice_ = start(clip, loop, stream);
    // A loop or stream that got no voice is handed to the system to wait. A one-shot in the same
    // position is simply dropped.
    if (system && !voice_ && (loop || stream) && (system->output() == AudioSystem::Output::None || audio::isComing(clip)))
        system->waitForOutput(*this);
}

// Ends the voice of the last play() and then everything else this source owns, so sounds from
// playSound() stop too.
void AudioSource::stop() {
    if (AudioSystem* system = systemOf(*this)) {
        system->stop(voice_);
        system->stopOwned(this);
    }
    voice_ = 0;
}

// Uses this source's volume, pitch, bus and distances but drops the id, so isPlaying() does not
// report such a sound.
void AudioSource::playSound(const std::string& clipPath) { start(clipPath, false, false); }

bool AudioSource::isPlaying() const {
    AudioSystem* system = systemOf(*this);
    return system && system->isPlaying(voice_);
}

void AudioSource::onEnabled() {
    if (playOnStart) play();
}

void AudioSource::onDisabled() {
    if (AudioSystem* system = systemOf(*this)) system->stopOwned(this);
}

void AudioSource::bind(ClassBuilder<AudioSource>& c) {
    c.enumeration<AudioBus>("AudioBus", {{"Music", 0}, {"Effects", 1}, {"Interface", 2}});
    c.field("clip", &AudioSource::clip);
    // Volume is bound as a property so that a value set through the binding passes the range check
    // in setVolume(). The plain fields are bound directly to their members.
    c.property("volume", &AudioSource::getVolume, &AudioSource::setVolume);
    c.field("pitch", &AudioSource::pitch);
    c.field("loop", &AudioSource::loop);
    c.field("spatial", &AudioSource::spatial);
    c.field("playOnStart", &AudioSource::playOnStart);
    c.field("stream", &AudioSource::stream);
    c.field("bus", &AudioSource::bus);
    c.field("minDistance", &AudioSource::minDistance);
    c.field("maxDistance", &AudioSource::maxDistance);
    c.method("play", &AudioSource::play);
    c.method("stop", &AudioSource::stop);
    c.method("playSound", &AudioSource::playSound);
    c.method("isPlaying", &AudioSource::isPlaying);
}

// ---- AudioListener --------------------------------------------------------------------------------

void AudioListener::onEnabled() {
    if (AudioSystem* system = systemOf(*this)) system->setListener(this);
}

void AudioListener::onDisabled() {
    // Clears the listener only if it is still this one. If A and then B are enabled, B is the
    // listener, and disabling A must not take it away.
    if (AudioSystem* system = systemOf(*this); system && system->listener() == this) system->setListener(nullptr);
}

// ---- ClickSound -----------------------------------------------------------------------------------

void ClickSound::onEnabled() {
    UiModule* ui = world().module<UiModule>();
    if (!ui) return;
    // The callback captures this, so onDisabled() has to remove it by the id kept here. Clip and
    // volume are read at each click, so changes apply from the next one.
    listener_ = ui->addClickListener([this](Button&) {
        if (AudioSystem* system = systemOf(*this)) {
            PlayRequest r;
            r.clip = clip;
            r.bus = AudioBus::Interface;
            // Clamps where AudioSource refuses: 1.5 plays at 1, -0.2 at 0, and NaN or infinity at
            // 0.
            r.volume = std::isfinite(volume) ? std::fmin(std::fmax(volume, 0.0f), 1.0f) : 0.0f;
            r.who = who(*this);
            // No owner is set and the id is dropped, so disabling this component does not cut off
            // a click already sounding.
            system->play(r);
        }
    });
}

void ClickSound::onDisabled() {
    if (UiModule* ui = world().module<UiModule>()) ui->removeClickListener(listener_);
    listener_ = 0;
}

void ClickSound::bind(ClassBuilder<ClickSound>& c) {
    c.field("clip", &ClickSound::clip);
    c.field("volume", &ClickSound::volume);
}

// ---- VolumeSettings -------------------------------------------------------------------------------

void VolumeSettings::onStart() { show(); }
// Refreshes on each enabling, so volumes changed while the component was off show up.
void VolumeSettings::onEnabled() { show(); }

float VolumeSettings::music() const {
    AudioSystem* s = systemOf(*this);
    // Without an audio system the volume reads as full, and mute() reads as false.
    return s ? s->busVolume(AudioBus::Music) : 1.0f;
}
float VolumeSettings::effects() const {
    AudioSystem* s = systemOf(*this);
    return s ? s->busVolume(AudioBus::Effects) : 1.0f;
}
bool VolumeSettings::mute() const {
    AudioSystem* s = systemOf(*this);
    return s && s->muted();
}

// The setting is already applied when this runs. A refused write only warns, and a world without a
// store is skipped silently.
static void save(const Component& c, const char* key, float v) {
    if (Store* store = c.world().module<Store>(); store && !store->setFloat(key, v))
        log().warning(std::string("audio: the setting \"") + key + "\" is not saved yet (the store refused the write)");
}

void VolumeSettings::setMusic(float v) {
    if (showing_) return;  // the sliders being set to the stored values
    AudioSystem* s = systemOf(*this);
    if (!s) return;
    s->setBusVolume(AudioBus::Music, v);
    // Saves what the bus reports after the change, not the raw argument, so the stored value
    // matches the one in use.
    save(*this, "audio.music", s->busVolume(AudioBus::Music));
}

void VolumeSettings::setEffects(float v) {
    if (showing_) return;
    AudioSystem* s = systemOf(*this);
    if (!s) return;
    // Interface sounds follow the effects volume.
    s->setBusVolume(AudioBus::Effects, v);
    s->setBusVolume(AudioBus::Interface, v);
    save(*this, "audio.effects", s->busVolume(AudioBus::Effects));
}

void VolumeSettings::setMute(bool m) {
    AudioSystem* s = systemOf(*this);
    if (!s) return;
    s->setMuted(m);
    if (Store* store = world().module<Store>(); store && !store->setInt("audio.mute", m ? 1 : 0))
        log().warning("audio: the setting \"audio.mute\" is not saved yet (the store refused the write)");
    // Brings the mute mark up to date, also when the change came from a script or toggleMute().
    show();
}

void VolumeSettings::toggleMute() { setMute(!mute()); }

void VolumeSettings::show() {
    // While this is set, setMusic() and setEffects() return at once. A slider that reports its new
    // value from within setValue() therefore neither changes a bus nor writes to the store.
    showing_ = true;
    auto put = [](const Ref<SceneObject>& o, float v) {
        if (SceneObject* obj = o.get())
            if (Slider* sl = obj->getComponent<Slider>()) sl->setValue(v);
    };
    put(musicSlider, music());
    put(effectsSlider, effects());
    if (SceneObject* m = muteMark.get()) m->setActive(mute());
    showing_ = false;
}

void VolumeSettings::bind(ClassBuilder<VolumeSettings>& c) {
    c.field("musicSlider", &VolumeSettings::musicSlider);
    c.field("effectsSlider", &VolumeSettings::effectsSlider);
    c.field("muteMark", &VolumeSettings::muteMark);
    c.method("setMusic", &VolumeSettings::setMusic);
    c.method("setEffects", &VolumeSettings::setEffects);
    c.method("toggleMute", &VolumeSettings::toggleMute);
    c.method("setMute", &VolumeSettings::setMute);
    c.method("music", &VolumeSettings::music);
    c.method("effects", &VolumeSettings::effects);
    c.method("mute", &VolumeSettings::mute);
}

void registerAudioTypes() {
    registerComponent<AudioSource>("AudioSource");
    registerComponent<AudioListener>("AudioListener");
    registerComponent<ClickSound>("ClickSound");
    registerComponent<VolumeSettings>("VolumeSettings");
}

}  // namespace eng
