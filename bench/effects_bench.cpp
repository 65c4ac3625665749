// Visual effects on the CPU.
//
// BM_SliceCube / BM_PlainFill: building the 128^3 picture cube from its five sources (the slice
//   picks and the copy into the volume's texels) against a plain fill of the same bytes: 128^3
//   texels of four 8-bit channels, the volume's own format, in the same run. Target: the build
//   within 1.5x of the fill.
// BM_SpringChain: one frame of a 100-bone spring chain under a moving body: every bone marked,
//   then stepped root first in the after-frame pass. Target: 5 us a frame.
// Each runs 12 times, reporting the median and the worst run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "effects/SpringBone.h"
#include "effects/Volumes.h"

namespace {

constexpr int kN = 128;

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

std::vector<std::vector<std::uint32_t>> sources() {
    std::vector<std::vector<std::uint32_t>> s(5, std::vector<std::uint32_t>(size_t(kN) * kN));
    for (size_t k = 0; k < 5; ++k)
        for (size_t i = 0; i < s[k].size(); ++i) s[k][i] = std::uint32_t(i * 2654435761u + k * 977u);
    return s;
}

void BM_SliceCube(benchmark::State& state) {
    const auto src = sources();
    eng::Random random(5);
    // The volume lives as long as a component's would; each build writes it whole.
    eng::Texture3D volume(kN, kN, kN, eng::TexelFormat::Rgba8);
    for (auto _ : state) {
        int counter = 0;
        const std::vector<int> picks = effects::slicePicks(kN, counter, random);
        std::string error;
        effects::fillSlices(volume, {&src[0], &src[1], &src[2], &src[3], &src[4]}, picks, error);
        benchmark::DoNotOptimize(volume.bytes().data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(volume.bytes().size());
}

void BM_PlainFill(benchmark::State& state) {
    std::vector<std::uint32_t> texels(size_t(kN) * kN * kN);  // Rgba8, as the volume's
    std::uint32_t v = 0;
    for (auto _ : state) {
        ++v;
        std::fill(texels.begin(), texels.end(), 0xff000000u | (v & 0xffu) * 0x010101u);
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(texels.size() * sizeof(texels[0]));
}

void BM_SpringChain(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    eng::timeState() = eng::TimeState{};
    auto world = std::make_unique<eng::World>();
    eng::SceneObject* body = world->createObject("Body");
    eng::SceneObject* parent = body;
    for (int i = 0; i < 100; ++i) {
        eng::SceneObject* bone = world->createObject("Bone" + std::to_string(i), parent);
        if (i > 0) bone->setLocalPosition(eng::Vec3(0, -0.1f, 0));
        auto* s = bone->addComponent<SpringBone1>();
        s->springEnd = eng::Vec3(0, -0.1f, 0);
        s->useSpecifiedRotation = true;
        parent = bone;
    }
    float t = 0.0f;
    for (int i = 0; i < 10; ++i) world->frame(1.0f / 60.0f);
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        body->setPosition(eng::Vec3(std::sin(t * 3.0f), 0.0f, std::cos(t * 2.0f)));  // the body runs about
        world->frame(1.0f / 60.0f);
    }
    state.counters["bones"] = 100;
    while (world->rootCount()) world->destroyNow(world->rootAt(world->rootCount() - 1));
}

}  // namespace

BENCHMARK(BM_SliceCube)->Unit(benchmark::kMillisecond)->Repetitions(12)->ComputeStatistics("max", worst);
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond)->Repetitions(12)->ComputeStatistics("max", worst);
BENCHMARK(BM_SpringChain)->Unit(benchmark::kMicrosecond)->Repetitions(12)->ComputeStatistics("max", worst);

BENCHMARK_MAIN();
