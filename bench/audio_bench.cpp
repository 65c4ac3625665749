// The mixer's cost: 32 voices sounding at once (24 flat, 8 placed in 3D and moving round the
// listener), mixed to 48 kHz stereo in 10 ms pieces as the audio thread does, on the game's own
// clips (44.1 kHz, so every voice is resampled too); one of the flat voices is a stage's tune,
// streamed, so the Ogg Vorbis decoding of its pieces (in the system's update) is counted too. Reports microseconds per 10 ms piece
// (target: at most 200, 2 % of one core); it runs 10 times and prints the median and the worst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/Audio.h"
#include "core/Log.h"
#include "runtime/Runtime.h"

namespace {

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void BM_Mix32Voices(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    eng::audio::setSoundRoot(GAME_SOUND_DIR);
    eng::Runtime rt("");
    eng::AudioSystem& audio = rt.audio();
    if (!audio.openLoopback(48000)) {
        state.SkipWithError("no loopback mixer");
        return;
    }
    rt.world().createObject("Ear")->addComponent<eng::AudioListener>();
    const char* clips[] = {"sfx/attack.ogg", "sfx/hit.ogg", "sfx/shield.ogg", "sfx/pickup.ogg",
                           "sfx/lightning.ogg", "sfx/boss_fall.ogg", "sfx/drink.ogg", "sfx/loading.ogg"};
    std::vector<eng::SceneObject*> placed;
    for (int i = 0; i < 32; ++i) {
        eng::SceneObject* o = rt.world().createObject("Voice");
        auto* s = o->addComponent<eng::AudioSource>();
        s->clip = i == 31 ? "music/stage1.ogg" : clips[i % 8];
        s->stream = i == 31;
        s->bus = i == 31 ? eng::AudioBus::Music : eng::AudioBus::Effects;
        s->loop = true;
        s->spatial = i < 8;
        s->setVolume(0.3f);
        if (s->spatial) placed.push_back(o);
        s->play();
    }
    std::vector<std::int16_t> piece(480 * 2);
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.05f;
        for (size_t i = 0; i < placed.size(); ++i) {
            const float a = angle + float(i) * 0.785f;
            placed[i]->setPosition({8.0f * std::cos(a), 0.0f, 8.0f * std::sin(a)});
        }
        audio.update(0.01f);
        audio.render(480, piece.data());
        benchmark::DoNotOptimize(piece.data());
    }
    if (audio.voicesPlaying() != 32) state.SkipWithError("not every voice sounded");
    state.counters["voices"] = audio.voicesPlaying();
}

}  // namespace

BENCHMARK(BM_Mix32Voices)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(10)
    ->ComputeStatistics("max", worst)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
