// The global game state in the first scene: loading, the best-time rule, the single instance,
// spawn points, and the run clock widget.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Log.h"
#include "core/Time.h"
#include "gamestate/Gsen.h"
#include "gamestate/Gtime.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "store/Store.h"

using namespace eng;

namespace {

// Checks a Gsen game state against a real store file and the game's first scene, both made fresh
// for each test. The fixture opens the store in a temporary directory; start() then builds a
// world, loads the scene, runs one frame and hands back the shared instance Gsen::gse. Saved
// values are read during start(), so a test must put them in the store beforehand. SaveDate
// carries results the other way, and the tests read them back from the store. The last test drives
// the clock widget by hand through the global frame time.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gsen-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

struct GameFixture : ::testing::Test {
    GameFixture() {
        timeState() = TimeState{};
        capture = std::make_shared<CaptureSink>();
        log().addSink(capture);
        openStore();
    }
    ~GameFixture() override {
        runtime.reset();
        log().removeSink(capture);
    }
    void openStore() {
        if (runtime) runtime->useStore(nullptr);
        store = std::make_unique<Store>((dir.path / "store.db").string());
        if (runtime) runtime->useStore(store.get());
    }
    // A fresh run of the program: new runtime, the first scene, one frame.
    Gsen* start() {
        runtime.reset();
        runtime = std::make_unique<Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        EXPECT_TRUE(runtime->ok()) << runtime->error();
        runtime->useStore(store.get());
        world = &runtime->world();
        scenes = &runtime->scenes();
        std::string error;
        EXPECT_TRUE(runtime->start("", &error)) << error;
        world->frame(0.02f);
        return Gsen::gse.get();
    }
    TempDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<Runtime> runtime;
    World* world = nullptr;
    SceneManager* scenes = nullptr;
    std::shared_ptr<CaptureSink> capture;
};

TEST_F(GameFixture, FirstStartKeepsTheEditorValuesAndAppliesLanguageZero) {
    Gsen* g = start();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Jinbi, 0);
    EXPECT_EQ(g->SenenKfcs, 0);
    EXPECT_FLOAT_EQ(g->SenenKftimezk, 0.0f);
    EXPECT_EQ(g->prname, "荷花");
    EXPECT_EQ(g->ccc, 0);
    EXPECT_EQ(g->lag, GLanguage::zh_j);
    EXPECT_TRUE(world->isKept(g->object()));
    // No localisation component yet: the language call reaches nothing and says so once.
    world->frame(0.02f);
    int lines = 0;
    for (auto& l : capture->lines()) lines += l.find("Language.l is not there") != std::string::npos;
    // Two frames have run by now, so a message repeated every frame would break this bound.
    EXPECT_LE(lines, 1);
}

TEST_F(GameFixture, StartLoadsStoredValuesAndTheLanguageAfterTheFirstFrame) {
    store->setInt("jb", 42);
    store->setInt("Scene_kf_Cs", 3);
    store->setInt("Scene_kf_Fuhuocs", 2);
    store->setFloat("Scene_kf_timezk", 80.0f);
    store->setString("P_Name", "小明");
    store->setInt("Language", 2);
    Gsen* g = start();
    EXPECT_EQ(g->Jinbi, 42);
    EXPECT_EQ(g->SenenKfcs, 3);
    EXPECT_EQ(g->SenenKfFhcs, 2);
    EXPECT_FLOAT_EQ(g->SenenKftimezk, 80.0f);
    EXPECT_EQ(g->prname, "小明");
    EXPECT_EQ(g->ccc, 2);
    EXPECT_EQ(g->lag, GLanguage::en);  // applied at the end of the first frame
}

TEST_F(GameFixture, BestTimeRule) {
    struct Case {
        float stored;
        float tim;
        float record;
        bool written;
    };
    const Case cases[] = {{0.0f, 95.5f, 95.5f, true}, {80.0f, 95.5f, 80.0f, false},
                          {80.0f, 80.0f, 80.0f, false}, {80.0f, 60.0f, 60.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " then " << c.tim);
        store->remove("Scene_kf_timezk");
        store->remove("Scene_kf_Fuhuocs");
        if (c.stored != 0.0f) store->setFloat("Scene_kf_timezk", c.stored);
        Gsen* g = start();
        g->fuhuo = 4;
        g->Jinbi = 9;
        EXPECT_TRUE(g->SaveDate(c.tim));
        EXPECT_FLOAT_EQ(g->SenenKftimezk, c.record);
        EXPECT_FLOAT_EQ(store->getFloat("Scene_kf_timezk", 0.0f), c.record);
        EXPECT_EQ(store->has("Scene_kf_Fuhuocs"), c.written);
        if (c.written) {
            EXPECT_EQ(store->getInt("Scene_kf_Fuhuocs", -1), 4);
        }
        // What is shown is what is stored: a new record's revivals at once, else the old ones.
        EXPECT_EQ(g->SenenKfFhcs, c.written ? 4 : 0);
        // Always written, whether or not the time improved.
        EXPECT_EQ(store->getInt("jb", -1), 9);
        EXPECT_TRUE(store->has("Scene_kf_Cs"));
        EXPECT_EQ(store->getString("P_Name", ""), "荷花");
        EXPECT_TRUE(capture->containsSince(0, "保存数据2"));
    }
}

// A store that cannot take the writes (here no file can be made where it should be): each save
// path says it did not save everything, and SaveDate returns false to its caller.
TEST_F(GameFixture, SavesThatTheStoreCannotKeepYetAreReported) {
    std::ofstream(dir.path / "not-a-folder") << "x";
    store = std::make_unique<Store>((dir.path / "not-a-folder" / "store.db").string());
    Gsen* g = start();
    const size_t from = capture->size();
    EXPECT_FALSE(g->SaveDate(50.0f));
    g->SaveSet();
    g->SaveName();
    for (const char* path : {"Gsen.SaveDate: not everything is saved yet", "Gsen.SaveSet: not everything",
                             "Gsen.SaveName: not everything"})
        EXPECT_TRUE(capture->containsSince(from, path)) << path;
    EXPECT_FLOAT_EQ(store->getFloat("Scene_kf_timezk", 0.0f), 50.0f);  // kept for a later write
}

TEST_F(GameFixture, RevivalsAddUpAcrossRunsOfOneProgram) {
    Gsen* g = start();
    g->fuhuo2();
    g->fuhuo2();
    g->SaveDate(100.0f);
    g->fuhuo2();
    // 90 beats 100, so the count is written again. SaveDate does not reset fuhuo, which is why 3
    // is stored and not 1.
    g->SaveDate(90.0f);
    EXPECT_EQ(g->fuhuo, 3);
    EXPECT_EQ(store->getInt("Scene_kf_Fuhuocs", -1), 3);
}

TEST_F(GameFixture, SpawnPointsByIndexAndName) {
    Gsen* g = start();
    g->chusheng.clear();
    for (const char* n : {"A", "B", "B"}) g->chusheng.emplace_back(world->createObject(n));
    // Two entries are called B; the name lookup returns the first, while index 2 still reaches the
    // second.
    EXPECT_EQ(g->GetChusheng(std::string("B")).get(), g->chusheng[1].get());
    EXPECT_FALSE(g->GetChusheng(std::string("C")));
    EXPECT_FALSE(g->GetChusheng(std::string("b")));  // exact, case-sensitive
    EXPECT_EQ(g->GetChusheng(2).get(), g->chusheng[2].get());
    // With three entries, 3 is one past the end: the result is empty and the miss is logged.
    EXPECT_FALSE(g->GetChusheng(3));
    EXPECT_TRUE(capture->containsSince(0, "no spawn point 3"));
}

TEST_F(GameFixture, LoadingTheFirstSceneAgainKeepsTheOneGameState) {
    Gsen* g = start();
    g->Jinbi = 77;
    g->fuhuo = 5;
    std::string error;
    ASSERT_TRUE(scenes->loadScene(scenes->firstScene(), &error)) << error;
    world->frame(0.02f);
    EXPECT_EQ(Gsen::gse.get(), g);
    EXPECT_EQ(g->Jinbi, 77);
    EXPECT_EQ(g->fuhuo, 5);
    // The new scene's copy switched its own object off.
    int live = 0, off = 0;
    // Gsen objects are looked for among the world's roots only; g counts as live and any other
    // instance as off.
    for (size_t i = 0; i < world->rootCount(); ++i)
        if (auto* other = world->rootAt(i)->getComponent<Gsen>()) (other == g ? live : off)++;
    EXPECT_EQ(live, 1);
    EXPECT_EQ(off, 1);
}

TEST_F(GameFixture, ShowBosSwitchesTheBossWhenThereIsOne) {
    Gsen* g = start();
    g->ShowBos(true);  // no boss set: nothing happens
    SceneObject* boss = world->createObject("boss");
    boss->setActive(false);
    g->bos = boss;
    g->ShowBos(true);
    EXPECT_TRUE(boss->activeSelf());
    g->ShowBos(false);
    EXPECT_FALSE(boss->activeSelf());
}

TEST_F(GameFixture, StageClockCountsOnlyOnceStarted) {
    Gsen* g = start();
    for (int i = 0; i < 10; ++i) world->frame(0.02f);
    EXPECT_FLOAT_EQ(g->gtime.time, 0.0f);
    g->gtime.run();
    for (int i = 0; i < 10; ++i) world->frame(0.02f);
    // Ten steps of 0.02 s add up to 0.2 s; the tolerance absorbs float rounding in the sum.
    EXPECT_NEAR(g->gtime.time, 0.2f, 1e-5f);
}

TEST_F(GameFixture, RunClockWidgetTicksWholeSecondsAndWraps) {
    start();
    SceneObject* o = world->findByPath("/Canvasz/RunTime");
    ASSERT_NE(o, nullptr);
    Gtime* t = o->getComponent<Gtime>();
    ASSERT_NE(t, nullptr);
    // UpTime reads this global delta on each call, so no frames are needed: two calls reach 0.8 s,
    // the third 1.2 s.
    timeState().delta = 0.4f;
    t->UpTime();
    t->UpTime();
    EXPECT_EQ(t->s, 0);
    t->UpTime();  // 1.2 s accumulated: one second, and the 0.2 is dropped
    EXPECT_EQ(t->s, 1);
    EXPECT_FLOAT_EQ(t->timer, 0.0f);
    EXPECT_EQ(o->getComponent<Text>()->text, "00:00:01");

    // One more second carries through seconds and minutes into the hour, and reaching 99 hours
    // sets the whole clock back to zero.
    t->h = 98;
    t->m = 59;
    t->s = 59;
    timeState().delta = 5.0f;  // a long frame still adds one second only
    t->UpTime();
    EXPECT_EQ(t->timeStr, "00:00:00");
    EXPECT_EQ(o->getComponent<Text>()->text, "00:00:00");
}

}  // namespace
