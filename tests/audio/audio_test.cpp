// Sound, heard through the loopback output: where a sound lands in the mix (the frame of its
// clip event), left and right, the buses and mute (kept over a restart), streamed music looping
// without a gap, the voice limit, pause and advertisements, and every bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OggVorbis.h"
#include "adnet/SimulatedAdNetwork.h"
#include "animation/Animation.h"
#include "audio/Audio.h"
#include "core/Log.h"
#include "core/Time.h"
#include "runtime/Runtime.h"
#include "store/Store.h"
#include "widgets/Button.h"
#include "widgets/Canvas.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;

// A folder of test clips, made fresh for each test.
struct SoundFolder {
    fs::path dir;
    SoundFolder() {
        std::string pattern = (fs::temp_directory_path() / "audio-test-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        audio::setSoundRoot(dir.string());
    }
    ~SoundFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A sine of `hz` for `frames` frames at full `amplitude`, mono or stereo: a WAV file, or an
    // Ogg Vorbis file where the name ends in ".ogg".
    void tone(const std::string& name, double hz, int frames, double amplitude = 0.5, int channels = 1,
              int rate = kRate) const {
        fs::create_directories((dir / name).parent_path());
        if (fs::path(name).extension() == ".ogg") {
            std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels), std::vector<float>(frames));
            for (auto& plane : planes)
                for (int k = 0; k < frames; ++k) plane[k] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * k / rate));
            std::vector<const std::vector<float>*> view;
            for (const auto& plane : planes) view.push_back(&plane);
            std::string error;
            ASSERT_TRUE(sound_tools::writeOggVorbis((dir / name).string(), view, rate, 0.4f, error)) << error;
            return;
        }
        std::vector<std::int16_t> s;
        for (int k = 0; k < frames; ++k)
            for (int c = 0; c < channels; ++c)
                s.push_back(static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * k / rate))));
        ASSERT_TRUE(audio::writeWav((dir / name).string(), s, rate, channels));
    }
    void bytes(const std::string& name, const std::string& data) const { std::ofstream(dir / name, std::ios::binary) << data; }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, int channel) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t k = from; k < to && 2 * k + 1 < s.size(); ++k, ++n) sum += double(s[2 * k + channel]) * s[2 * k + channel];
    return n ? std::sqrt(sum / n) / 32768.0 : 0.0;
}

// A world built in code with a loopback output and a listener at the origin facing +Z.
struct AudioFixture : ::testing::Test {
    SoundFolder sounds;
    std::unique_ptr<Runtime> rt;
    AudioSystem* audio = nullptr;
    SceneObject* ear = nullptr;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();

    AudioFixture() {
        timeState() = TimeState{};
        rt = std::make_unique<Runtime>("");
        audio = &rt->audio();
        log().addSink(capture);
        ear = rt->world().createObject("Camera");
        ear->addComponent<AudioListener>();
    }
    ~AudioFixture() override {
        rt.reset();
        log().removeSink(capture);
        timeState() = TimeState{};
    }
    AudioSource* source(const std::string& name, const std::string& clip, Vec3 at = Vec3(0.0f), bool spatial = false) {
        SceneObject* o = rt->world().createObject(name);
        o->setPosition(at);
        auto* s = o->addComponent<AudioSource>();
        s->clip = clip;
        s->spatial = spatial;
        return s;
    }
    // Mixes `seconds` through the output in 10 ms pieces, the system brought up to date between.
    std::vector<std::int16_t> mix(double seconds) {
        std::vector<std::int16_t> all, piece(480 * 2);
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) {
            audio->update(0.01f);
            audio->render(480, piece.data());
            all.insert(all.end(), piece.begin(), piece.end());
        }
        return all;
    }
    int linesSaying(const std::string& text) const {
        int n = 0;
        for (const auto& l : capture->lines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

// A probe beside the source that notes the frame on which the clip event came.
class EventClock : public Component {
public:
    static inline std::int64_t frame = -1;
    void playSound(const std::string&) { frame = world().frameIndex(); }
    static void bind(ClassBuilder<EventClock>& c) { c.method("playSound", &EventClock::playSound); }
};

// The sound of a clip event lies in the mixed file within the frame the event came in: silence
// before it, its energy in that frame's stretch of the output.
TEST_F(AudioFixture, ClipEventSoundsInTheFrameItCame) {
    registerComponent<EventClock>("EventClock");
    sounds.tone("sfx/swing.ogg", 660.0, kRate / 4);
    const fs::path wav = sounds.dir / "mix.wav";
    ASSERT_TRUE(audio->openFileOutput(wav.string(), kRate));
    audio->keepMixed(true);
    std::string error;
    auto controller = AnimationController::parse(R"({
      "clips": {"idle": {"length": 1.0},
                "attack": {"length": 0.6, "events": [{"time": 0.3, "method": "playSound", "argument": "sfx/swing.ogg"}]}},
      "layers": [{"default": "Idle", "states": [{"name": "Idle", "clip": "idle", "loop": true},
                                                {"name": "Attack", "clip": "attack"}]}]})",
                                                 "animation/Swing.json", error);
    ASSERT_TRUE(controller) << error;
    SceneObject* hero = rt->world().createObject("Hero");
    hero->addComponent<AudioSource>()->spatial = false;
    hero->addComponent<EventClock>();
    auto* anim = hero->addComponent<AnimationControl>();
    anim->use(controller);
    EventClock::frame = -1;
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 20; ++i) rt->world().frame(dt);
    anim->play("Attack", 0, 0.0f);
    for (int i = 0; i < 40; ++i) rt->world().frame(dt);
    ASSERT_GE(EventClock::frame, 0) << "the clip event never came";
    audio->close();  // finishes the file

    // Read back from the file, as a listener of the run would.
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    std::vector<std::int16_t> s((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    const std::size_t frameLen = kRate / 60;
    // The frame of index f is mixed at its end, as the output's stretch [f*len, (f+1)*len).
    const std::size_t start = static_cast<std::size_t>(EventClock::frame) * frameLen;
    ASSERT_GT(s.size() / 2, start + 2 * frameLen);
    EXPECT_LT(rms(s, 0, start, 0), 1e-4) << "sound before the event";
    EXPECT_GT(rms(s, start, start + frameLen, 0), 0.05) << "no sound in the event's frame";
}

// A source behind the listener on its left is louder on the left; in front on the right, on the
// right. The listener's heading counts: turned round, the sides swap.
TEST_F(AudioFixture, SidesFollowTheListener) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    sounds.tone("hum.wav", 300.0, kRate);
    struct Case {
        const char* what;
        Vec3 source;
        float listenerYaw;
        int louder;  // 0 left, 1 right
    } cases[] = {
        {"behind on the left", {-3, 0, -3}, 0.0f, 0},
        {"in front on the right", {3, 0, 3}, 0.0f, 1},
        {"on the left, the listener turned round", {-3, 0, 0}, 180.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ear->setEuler({0.0f, c.listenerYaw, 0.0f});
        AudioSource* s = source(c.what, "hum.wav", c.source, true);
        s->loop = true;
        s->play();
        const auto out = mix(0.3);
        const double left = rms(out, kRate / 10, out.size() / 2, 0), right = rms(out, kRate / 10, out.size() / 2, 1);
        if (c.louder == 0) EXPECT_GT(left, right * 1.5) << left << " " << right;
        else EXPECT_GT(right, left * 1.5) << left << " " << right;
        s->stop();
    }
}

// The effects volume at 0.5 halves the amplitude, mute silences; music and master the same way.
TEST_F(AudioFixture, BusesScaleTheirSoundsAndMuteSilences) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    sounds.tone("hum.wav", 440.0, kRate);
    AudioSource* fx = source("Fx", "hum.wav");
    fx->loop = true;
    fx->play();
    const double full = rms(mix(0.2), kRate / 20, kRate / 5, 0);
    ASSERT_GT(full, 0.05);
    audio->setBusVolume(AudioBus::Effects, 0.5f);
    EXPECT_NEAR(rms(mix(0.2), kRate / 20, kRate / 5, 0) / full, 0.5, 0.03);
    audio->setBusVolume(AudioBus::Effects, 1.0f);
    audio->setBusVolume(AudioBus::Music, 0.0f);  // another bus leaves it alone
    EXPECT_NEAR(rms(mix(0.2), kRate / 20, kRate / 5, 0) / full, 1.0, 0.03);
    audio->setMasterVolume(0.5f);
    EXPECT_NEAR(rms(mix(0.2), kRate / 20, kRate / 5, 0) / full, 0.5, 0.03);
    audio->setMuted(true);
    EXPECT_LT(rms(mix(0.2), kRate / 20, kRate / 5, 0), 1e-4);
}

// The settings screen's values are saved in the store and applied at the next start; a stored
// value outside 0..1 is told once, the default used and the stored value kept.
TEST(AudioSettings, SurviveARestartAndBadStoredValuesAreKept) {
    SoundFolder sounds;
    const std::string file = (sounds.dir / "store.db").string();
    timeState() = TimeState{};
    {
        Store store(file);
        Runtime rt("");
        rt.useStore(&store);
        auto* settings = rt.world().createObject("Settings")->addComponent<VolumeSettings>();
        rt.world().frame(1.0f / 60.0f);
        settings->setEffects(0.5f);
        settings->setMusic(0.25f);
        settings->toggleMute();
        EXPECT_TRUE(rt.audio().muted());
    }
    {
        Store store(file);
        Runtime rt("");
        rt.useStore(&store);
        rt.world().frame(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(rt.audio().busVolume(AudioBus::Effects), 0.5f);
        EXPECT_FLOAT_EQ(rt.audio().busVolume(AudioBus::Interface), 0.5f);
        EXPECT_FLOAT_EQ(rt.audio().busVolume(AudioBus::Music), 0.25f);
        EXPECT_TRUE(rt.audio().muted());
        store.setFloat("audio.music", 7.0f);
    }
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    {
        Store store(file);
        Runtime rt("");
        rt.useStore(&store);
        rt.world().frame(1.0f / 60.0f);
        rt.world().frame(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(rt.audio().busVolume(AudioBus::Music), 1.0f);
        EXPECT_FLOAT_EQ(store.getFloat("audio.music"), 7.0f) << "the stored value is the player's: kept";
    }
    log().removeSink(capture);
    int lines = 0;
    for (const auto& l : capture->lines()) lines += l.find("\"audio.music\" is 7") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// Music is read in pieces as it plays and loops without a gap or a click: a tone whose file
// length is no multiple of a piece keeps its level in every millisecond over several loops, as
// PCM and as Ogg Vorbis (whose decoder must give back exactly the frames that were encoded).
TEST_F(AudioFixture, StreamedMusicLoopsWithoutAGap) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    for (const char* file : {"music/loop.wav", "music/loop.ogg"}) {
        SCOPED_TRACE(file);
        // 100 whole periods of 480 Hz: 10,000 frames, 0.21 s, looped about fourteen times below.
        sounds.tone(file, 480.0, 10000, 0.5, 2);
        AudioSource* m = source(std::string("Music ") + file, file);
        m->bus = AudioBus::Music;
        m->stream = true;
        m->loop = true;
        m->play();
        const auto out = mix(3.0);
        double lowest = 1.0, jump = 0.0;
        for (std::size_t w = kRate / 100; w + 48 < out.size() / 2; w += 48) lowest = std::min(lowest, rms(out, w, w + 48, 0));
        for (std::size_t k = kRate / 100 + 1; k < out.size() / 2; ++k)
            jump = std::max(jump, std::fabs(double(out[2 * k]) - out[2 * k - 2]) / 32768.0);
        EXPECT_GT(lowest, 0.2) << "a gap in the music";
        // A 480 Hz sine of 0.5 steps at most 0.5 * 2 * pi * 480 / 48000 = 0.031 a sample.
        EXPECT_LT(jump, 0.05) << "a click in the music";
        EXPECT_TRUE(m->isPlaying());
        m->stop();
        EXPECT_LT(rms(mix(0.1), kRate / 20, kRate / 10, 0), 0.01) << "the music goes on after stop";
    }
}

// A sound on its way (the web page's music, fetched after the first frame): a looping stream
// asked for waits without a word and starts when its file has arrived; a one-shot asked for
// meanwhile is not heard; a file that will not come is one warning and stays silent.
TEST_F(AudioFixture, MusicStartsWhenItsFileHasArrived) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    audio::expectLater("music/late.ogg");
    audio::expectLater("music/lost.ogg");
    AudioSource* m = source("Music", "music/late.ogg");
    m->bus = AudioBus::Music;
    m->stream = true;
    m->loop = true;
    m->play();
    m->playSound("music/late.ogg");
    EXPECT_LT(rms(mix(0.2), 0, kRate / 5, 0), 0.001) << "heard before it came";
    EXPECT_FALSE(m->isPlaying());
    EXPECT_EQ(audio->waitingClips(), std::vector<std::string>{"music/late.ogg"});

    sounds.tone("music/late.ogg", 480.0, kRate / 2, 0.5, 2);
    audio::arrived("music/late.ogg");
    const auto out = mix(0.5);
    EXPECT_TRUE(m->isPlaying());
    EXPECT_GT(rms(out, kRate / 10, kRate / 2, 0), 0.2) << "not heard after it came";
    EXPECT_TRUE(audio->waitingClips().empty());

    AudioSource* lost = source("Lost", "music/lost.ogg");
    lost->stream = lost->loop = true;
    lost->play();
    audio::arrived("music/lost.ogg", "the server answered 404");
    mix(0.1);
    lost->play();
    EXPECT_FALSE(lost->isPlaying());
    EXPECT_EQ(linesSaying("\"music/lost.ogg\" did not arrive (the server answered 404)"), 1);
    EXPECT_EQ(linesSaying("audio:"), 1) << "waiting is no error";
}

// At most N voices: the next sound takes the oldest quiet voice, else the oldest one-shot; a
// stream is never taken.
TEST_F(AudioFixture, VoiceLimitTakesTheOldestQuietVoice) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    sounds.tone("hum.wav", 440.0, kRate * 2);
    audio->setMaxVoices(3);
    AudioSource* nearOld = source("NearOld", "hum.wav", {0, 0, 1}, true);
    AudioSource* farOld = source("FarOld", "hum.wav", {0, 0, 200}, true);   // beyond 40 m: quiet
    AudioSource* farYoung = source("FarYoung", "hum.wav", {0, 0, 200}, true);
    for (AudioSource* s : {nearOld, farOld, farYoung}) {
        s->loop = true;
        s->play();
    }
    mix(0.05);
    AudioSource* fresh = source("Fresh", "hum.wav", {0, 0, 1}, true);
    fresh->play();
    EXPECT_TRUE(nearOld->isPlaying());
    EXPECT_FALSE(farOld->isPlaying()) << "the oldest quiet voice is taken";
    EXPECT_TRUE(farYoung->isPlaying());
    EXPECT_TRUE(fresh->isPlaying());
    EXPECT_EQ(audio->voicesPlaying(), 3);

    // None quiet now but one: with every voice loud, the oldest one-shot goes.
    farYoung->stop();
    AudioSource* shot = source("Shot", "hum.wav", {0, 0, 1}, true);
    shot->play();  // takes the free voice
    AudioSource* another = source("Another", "hum.wav", {0, 0, 1}, true);
    another->play();
    EXPECT_TRUE(nearOld->isPlaying()) << "a looping voice stays while a one-shot can go";
    EXPECT_FALSE(fresh->isPlaying()) << "the oldest one-shot is taken";
    EXPECT_TRUE(shot->isPlaying());
    EXPECT_TRUE(another->isPlaying());
}

// A place's loop (a brazier) is heard near it, fades towards its maxDistance and is gone beyond
// it; a one-shot from as far keeps the clamped level it has there.
TEST_F(AudioFixture, APlacesLoopIsNotHeardBeyondItsReach) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    sounds.tone("fire.wav", 300.0, kRate);
    struct Case {
        const char* what;
        float distance;
        bool loop;
        bool heard;
    } cases[] = {
        {"a loop beside it", 1.0f, true, true},
        {"a loop inside its reach", 12.0f, true, true},
        {"a loop in the fading quarter", 18.0f, true, true},
        {"a loop beyond its reach", 25.0f, true, false},
        {"a one-shot from beyond that reach", 25.0f, false, true},
    };
    double inside = 0, fading = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSource* s = source(c.what, "fire.wav", {0, 0, c.distance}, true);
        s->loop = c.loop;
        s->minDistance = 1.5f;
        s->maxDistance = 20.0f;
        s->play();
        const auto out = mix(0.3);
        const double l = rms(out, kRate / 20, out.size() / 2, 0);
        if (c.heard) EXPECT_GT(l, 1e-3);
        else EXPECT_LT(l, 1e-4);
        if (c.distance == 12.0f) inside = l;
        if (c.distance == 18.0f) fading = l;
        s->stop();
        mix(0.05);
    }
    EXPECT_LT(fading, inside * 12.0 / 18.0 * 0.8) << "the fade is on top of the fall-off";
}

// Many braziers at once take voices that the boss's and the player's sounds need: the quiet
// loops give way (the boss's sound, heard, stays), and each comes back once a voice is free.
TEST_F(AudioFixture, PlacesLoopsGiveWayAndComeBack) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    sounds.tone("fire.wav", 300.0, kRate);
    sounds.tone("windup.wav", 200.0, kRate / 2);
    sounds.tone("hit.wav", 500.0, kRate / 10);
    audio->setMaxVoices(4);
    std::vector<AudioSource*> braziers;
    for (int i = 0; i < 3; ++i) {
        AudioSource* b = source("Brazier" + std::to_string(i), "fire.wav", {30.0f + i, 0, 0}, true);
        b->loop = true;
        b->maxDistance = 20.0f;  // out of reach: quiet
        b->play();
        braziers.push_back(b);
    }
    AudioSource* boss = source("Boss", "windup.wav", {0, 0, 8}, true);
    boss->minDistance = 6.0f;
    boss->play();
    mix(0.05);
    AudioSource* player = source("Player", "hit.wav", {0, 0, 1}, true);
    player->play();
    AudioSource* again = source("Player2", "hit.wav", {0, 0, 1}, true);
    again->play();
    EXPECT_TRUE(boss->isPlaying()) << "the boss's wind-up is not taken while quiet loops sound";
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(again->isPlaying());
    EXPECT_FALSE(braziers[0]->isPlaying());
    EXPECT_FALSE(braziers[1]->isPlaying());
    EXPECT_TRUE(braziers[2]->isPlaying());
    // The hits end (0.1 s), then the wind-up (0.5 s): the braziers sound again.
    mix(0.2);
    EXPECT_TRUE(braziers[0]->isPlaying());
    EXPECT_TRUE(braziers[1]->isPlaying());
    // One switched off while it waits for a voice does not come back (the one taken now is the
    // oldest quiet voice: the brazier never taken).
    AudioSource* a = source("A", "windup.wav", {0, 0, 1}, true);
    a->play();
    EXPECT_FALSE(braziers[2]->isPlaying());
    braziers[2]->object()->setActive(false);
    mix(0.6);
    EXPECT_FALSE(braziers[2]->isPlaying());
    EXPECT_TRUE(braziers[0]->isPlaying());
    EXPECT_EQ(audio->voicesPlaying(), 2);
}

// Paused (time scale 0): effects wait and music ducks, interface sounds go on; while a full-screen
// advertisement shows, nothing is heard.
TEST_F(AudioFixture, PauseHoldsEffectsDucksMusicAndAdsSilence) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    sounds.tone("fx.wav", 440.0, kRate * 4);
    sounds.tone("music.wav", 330.0, kRate * 4, 0.5, 2);
    sounds.tone("ui.wav", 880.0, kRate * 4);
    AudioSource* fx = source("Fx", "fx.wav");
    AudioSource* music = source("Music", "music.wav");
    music->bus = AudioBus::Music;
    AudioSource* ui = source("Ui", "ui.wav");
    ui->bus = AudioBus::Interface;
    auto level = [&] { return rms(mix(0.2), kRate / 20, kRate / 5, 0); };
    music->play();
    const double musicFull = level();
    timeState().scale = 0.0f;
    EXPECT_NEAR(level() / musicFull, 0.35, 0.03) << "music ducks while paused";
    fx->play();
    EXPECT_NEAR(level() / musicFull, 0.35, 0.03) << "an effect started while paused waits";
    music->stop();
    ui->play();
    EXPECT_GT(level(), 0.05) << "the interface goes on while paused";
    ui->stop();
    EXPECT_LT(level(), 1e-4);
    timeState().scale = 1.0f;
    EXPECT_GT(level(), 0.05) << "the effect sounds once the game goes on";
    audio->setAdShowing(true);
    EXPECT_LT(level(), 1e-4) << "an advertisement silences the game";
    audio->setAdShowing(false);
    EXPECT_GT(level(), 0.05);
}

// A full-screen advertisement of the ad network silences the game for as long as it shows.
TEST_F(AudioFixture, AFullScreenAdvertisementSilencesTheGameForItsLength) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    sounds.tone("hum.wav", 440.0, kRate);
    AudioSource* s = source("Hum", "hum.wav");
    s->loop = true;
    s->play();
    auto& net = rt->adNetwork();
    auto ad = net.createInterstitial("unit-i");
    for (int tries = 0; tries < 20 && !ad->isLoaded(); ++tries) {
        ad->load({});
        net.advance(2.0);
    }
    ASSERT_TRUE(ad->isLoaded());
    ad->show();
    net.advance(0.0);
    ASSERT_NE(net.showing(), nullptr);
    EXPECT_LT(rms(mix(0.2), 0, kRate / 5, 0), 1e-4);
    net.advance(10.0);  // past its length
    net.advance(0.0);
    ASSERT_EQ(net.showing(), nullptr);
    timeState().scale = 1.0f;
    EXPECT_GT(rms(mix(0.2), kRate / 20, kRate / 5, 0), 0.05);
}

// Every button click in the world plays the click on the interface bus.
TEST_F(AudioFixture, EveryButtonClicks) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    sounds.tone("ui/click.ogg", 1200.0, kRate / 20);
    SceneObject* root = rt->world().createObject("UI");
    root->addComponent<Canvas>();
    root->addComponent<ClickSound>();
    auto* button = rt->world().createObject("Ok", root)->addComponent<Button>();
    rt->world().frame(1.0f / 60.0f);
    button->click();
    button->click();
    ASSERT_EQ(audio->started().size(), 2u);
    EXPECT_EQ(audio->started()[0].clip, "ui/click.ogg");
    EXPECT_GT(rms(mix(0.05), 0, kRate / 20, 0), 0.01);
}

// Bad input: one log line naming the file or object and the field, once; that sound stays silent
// and the rest go on.
TEST_F(AudioFixture, BadInputIsToldOnceAndStaysSilent) {
    ASSERT_TRUE(audio->openLoopback(kRate));
    sounds.tone("good.wav", 440.0, kRate / 2);
    sounds.tone("cut.wav", 440.0, kRate / 2);
    fs::resize_file(sounds.dir / "cut.wav", 1000);
    sounds.tone("cut.ogg", 440.0, kRate, 0.5, 2);
    fs::resize_file(sounds.dir / "cut.ogg", fs::file_size(sounds.dir / "cut.ogg") / 2);
    sounds.bytes("damaged.ogg", std::string("OggS\0\2", 6) + std::string(200, 'x'));
    // One whole page that begins and ends its stream, holding no Vorbis header: it passes the
    // end check and is refused by the decoder.
    sounds.bytes("notvorbis.ogg", std::string("OggS\0\6", 6) + std::string(20, '\0') + std::string("\x01\x0a", 2) +
                                      std::string(10, 'x'));
    sounds.bytes("noise.wav", "this is not a sound at all, only words in a file");
    sounds.bytes("float.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x03\0\x01\0\x80\xbb\0\0\0\0\0\0\x04\0\x20\0", 36));
    struct Case {
        const char* clip;
        const char* says;
    } cases[] = {
        {"missing.wav", "\"missing.wav\": no such sound in the sound folder"},
        {"cut.wav", "\"cut.wav\": it is truncated"},
        {"noise.wav", "\"noise.wav\": not a sound file (neither a WAV nor an Ogg Vorbis file)"},
        {"cut.ogg", "\"cut.ogg\": it is truncated"},
        {"damaged.ogg", "\"damaged.ogg\": it is truncated: its last page is cut short"},
        {"notvorbis.ogg", "\"notvorbis.ogg\": not an Ogg Vorbis file it can read"},
        {"float.wav", "\"float.wav\": its samples are not plain PCM"},
        {"../outside.wav", "climbs out of the sound folder"},
        {"/etc/passwd", "an absolute path"},
    };
    for (const Case& c : cases)
        for (bool streamed : {false, true}) {  // read whole (an effect) and in pieces (music)
            SCOPED_TRACE(std::string(c.clip) + (streamed ? " streamed" : " whole"));
            const std::string name = std::string(streamed ? "Streamed " : "Bad ") + c.clip;
            AudioSource* s = source(name, c.clip);
            s->stream = streamed;
            s->play();
            s->play();
            EXPECT_FALSE(s->isPlaying());
            EXPECT_EQ(linesSaying(c.says), streamed ? 2 : 1);
            EXPECT_EQ(linesSaying("AudioSource on \"/" + name + "\", field clip"), 1);
        }
    // A volume outside 0..1 (as a scene file would set it, through reflection).
    AudioSource* loud = source("Loud", "good.wav");
    const FieldInfo* volume = nullptr;
    for (const auto& f : loud->classInfo()->fields)
        if (f.name == "volume") volume = &f;
    ASSERT_TRUE(volume);
    volume->set(loud, Value(1.5));
    loud->play();
    loud->play();
    EXPECT_FALSE(loud->isPlaying());
    EXPECT_EQ(linesSaying("AudioSource on \"/Loud\", field volume: 1.5"), 1);
    // The rest go on.
    AudioSource* good = source("Good", "good.wav");
    good->play();
    EXPECT_TRUE(good->isPlaying());
    EXPECT_GT(rms(mix(0.1), 0, kRate / 10, 0), 0.05);
}

// Headless: no output is opened and every call is taken; a stream or clip asked for plays nothing.
TEST_F(AudioFixture, WithoutAnOutputEverythingIsQuiet) {
    EXPECT_EQ(audio->output(), AudioSystem::Output::None);
    sounds.tone("hum.wav", 440.0, kRate);
    AudioSource* s = source("Hum", "hum.wav");
    s->playOnStart = true;
    s->loop = true;
    rt->world().frame(1.0f / 60.0f);
    s->play();
    s->playSound("hum.wav");
    EXPECT_FALSE(s->isPlaying());
    std::vector<std::int16_t> out(960, 7);
    audio->render(480, out.data());
    EXPECT_EQ(out, std::vector<std::int16_t>(960, 0));
    EXPECT_EQ(linesSaying("audio:"), 0);
}

// Clips are read once and shared by path while held; an Ogg Vorbis clip decodes to exactly the
// frames that were encoded, at its rate, close to the tone that went in.
TEST(AudioClips, AreSharedByPathAndDecodeWhole) {
    SoundFolder sounds;
    for (const char* file : {"a.wav", "a.ogg"}) {
        SCOPED_TRACE(file);
        sounds.tone(file, 440.0, 4801, 0.5, 1, 44100);
        std::string error;
        auto first = SoundClip::load(file, error);
        auto second = SoundClip::load(file, error);
        ASSERT_TRUE(first) << error;
        EXPECT_EQ(first.get(), second.get());
        EXPECT_EQ(first->rate, 44100);
        EXPECT_EQ(first->channels, 1);
        ASSERT_EQ(first->samples.size(), 4801u);
        double err = 0;
        for (std::size_t k = 0; k < first->samples.size(); ++k)
            err = std::max(err, std::fabs(first->samples[k] / 32768.0 - 0.5 * std::sin(2 * M_PI * 440.0 * k / 44100)));
        EXPECT_LT(err, 0.05);
    }
}

}  // namespace
