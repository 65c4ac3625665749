// Switching the language with 2,000 registered texts (target: at most 0.3 ms a switch).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/Log.h"
#include "core/World.h"
#include "gamestate/Language.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "widgets/Text.h"

namespace {

void LanguageSwitch2000Texts(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    eng::Runtime runtime("", &registerGameTypes);
    eng::World& world = runtime.world();
    eng::SceneObject* canvas = world.createObject("Canvasz");
    std::string table = "id,key,zh_j,zh_f,en,ja,ko\n";
    for (int i = 0; i < 2000; ++i) {
        const std::string key = "Label" + std::to_string(i);
        world.createObject(key, canvas)->addComponent<eng::Text>()->text = "标签" + std::to_string(i);
        table += std::to_string(i) + "," + key + ",标签" + std::to_string(i) + ",標籤" + std::to_string(i) +
                 ",Label " + std::to_string(i) + ",ラベル" + std::to_string(i) + ",라벨" + std::to_string(i) + "\n";
    }
    eng::SceneObject* o = world.createObject("Localisation");
    o->setActive(false);
    auto* l = o->addComponent<Language>();
    l->ta = "";
    o->setActive(true);
    l->addTable(table, "bench");
    world.frame(1.0f / 60.0f);  // start: registers the texts
    if (l->textList.size() != 2000) state.SkipWithError("texts not registered");
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        l->ChangerLanguage(static_cast<GLanguage>(++i % 5));
        benchmark::DoNotOptimize(l->textList.front()->text.data());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["ms_per_switch"] = ms / static_cast<double>(state.iterations());
    state.counters["texts"] = static_cast<double>(l->textList.size());
}
BENCHMARK(LanguageSwitch2000Texts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
