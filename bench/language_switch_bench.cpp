// Switching the language with 2,000 registered texts on a canvas, with the work the next drawn
// frame needs for it: the strings replaced, the canvas's widget list rebuilt and every text laid
// out into glyph quads from the font atlas (glyphs baked where the atlas lacks them). The figure
// of a switch excludes only the GPU's upload of the atlas and the draw.
//   LanguageSwitch2000Texts: the atlas warm (every language drawn before): the steady case.
//   LanguageSwitch2000TextsColdAtlas: a fresh atlas for each switch, so all the glyphs of the
//     language are baked too: the first switch to a language after the start.
// Each prints the worst repetition beside the median. Target: at most 0.3 ms for the strings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "gamestate/Language.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "render/FontAtlas.h"
#include "render/RenderList.h"
#include "widgets/Canvas.h"
#include "widgets/Layout.h"
#include "widgets/Text.h"

namespace {

double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

struct Scene {
    eng::World world;
    Language* language = nullptr;
    eng::WidgetList widgets;
    eng::WidgetGeometry geometry;
    std::string error;

    Scene() {
        eng::Runtime::registerTypes(&registerGameTypes);
        eng::log().setConsoleEnabled(false);
        eng::SceneObject* canvas = world.createObject("Canvasz");
        canvas->addComponent<eng::Canvas>();
        std::string table = "id,key,zh_j,zh_f,en,ja,ko\n";
        // 2,000 labels of 64 x 14 units in a 20 x 100 grid: the texts of many panels at once.
        for (int i = 0; i < 2000; ++i) {
            const std::string key = "Label" + std::to_string(i);
            eng::SceneObject* o = world.createObject(key, canvas);
            auto* r = o->addComponent<eng::LayoutRect>();
            r->anchorMin = r->anchorMax = eng::Vec2(0.0f, 1.0f);
            r->pivot = eng::Vec2(0.0f, 1.0f);
            r->size = eng::Vec2(64.0f, 14.0f);
            r->anchoredPosition = eng::Vec2(float(i % 20) * 64.0f, -float(i / 20) * 7.2f);
            auto* t = o->addComponent<eng::Text>();
            t->fontSize = 12;
            t->text = "标签" + std::to_string(i);
            table += std::to_string(i) + "," + key + ",标签" + std::to_string(i) + ",標籤" + std::to_string(i) +
                     ",Label " + std::to_string(i) + ",ラベル" + std::to_string(i) + ",라벨" + std::to_string(i) + "\n";
        }
        eng::SceneObject* o = world.createObject("Localisation");
        o->setActive(false);
        language = o->addComponent<Language>();
        language->ta = "";
        o->setActive(true);
        language->addTable(table, "bench");
        world.frame(1.0f / 60.0f);  // start: registers the texts
    }
    ~Scene() {
        while (world.rootCount()) world.destroyNow(world.rootAt(world.rootCount() - 1));
    }
    // What the next drawn frame does for the texts.
    void relayout(eng::FontAtlas& font) {
        widgets.items.clear();
        eng::widgetlist::fromWorld(world, 1280, 720, widgets);
        geometry.layout(widgets, font);
    }
};

bool loadFont(eng::FontAtlas& font, benchmark::State& state) {
    std::string tried, error;
    const std::string path = eng::FontAtlas::findCjkFont("", tried);
    if (path.empty() || !font.load(path, error)) {
        state.SkipWithError(("no font: " + tried + error).c_str());
        return false;
    }
    return true;
}

void LanguageSwitch2000Texts(benchmark::State& state) {
    Scene scene;
    if (scene.language->textList.size() != 2000) return state.SkipWithError("texts not registered");
    eng::FontAtlas font;
    if (!loadFont(font, state)) return;
    for (int k = 0; k < 5; ++k) {  // every language drawn once: the glyphs are in the atlas
        scene.language->ChangerLanguage(static_cast<GLanguage>(k));
        scene.relayout(font);
    }
    int i = 0;
    for (auto _ : state) {
        scene.language->ChangerLanguage(static_cast<GLanguage>(++i % 5));
        scene.relayout(font);
        benchmark::DoNotOptimize(scene.geometry.vertices.data());
    }
    state.counters["texts"] = double(scene.language->textList.size());
    state.counters["quads"] = double(scene.geometry.vertices.size() / eng::WidgetGeometry::floatsPerVertex / 6);
}
BENCHMARK(LanguageSwitch2000Texts)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("max", maxOf);

void LanguageSwitch2000TextsColdAtlas(benchmark::State& state) {
    Scene scene;
    if (scene.language->textList.size() != 2000) return state.SkipWithError("texts not registered");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto font = std::make_unique<eng::FontAtlas>();
        if (!loadFont(*font, state)) return;
        state.ResumeTiming();
        scene.language->ChangerLanguage(static_cast<GLanguage>(++i % 5));
        scene.relayout(*font);
        benchmark::DoNotOptimize(scene.geometry.vertices.data());
        state.PauseTiming();
        font.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LanguageSwitch2000TextsColdAtlas)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ComputeStatistics("max", maxOf);

// The strings alone, as before: the part the language component itself does.
void LanguageSwitch2000TextsStringsOnly(benchmark::State& state) {
    Scene scene;
    if (scene.language->textList.size() != 2000) return state.SkipWithError("texts not registered");
    int i = 0;
    for (auto _ : state) {
        scene.language->ChangerLanguage(static_cast<GLanguage>(++i % 5));
        benchmark::DoNotOptimize(scene.language->textList.front()->text.data());
    }
}
BENCHMARK(LanguageSwitch2000TextsStringsOnly)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("max", maxOf);

}  // namespace

BENCHMARK_MAIN();
