// Level markers, the spawn holder, the loading screen and a stage that lacks what the player needs.
#include "../player/stage_fixture.h"

#include <chrono>
#include <thread>

#include "levels/SpainPos.h"
#include "scene/SceneManager.h"
#include "widgets/Slider.h"

using eng::Vec3;

namespace {

using LevelsTest = StageFixture;

// A route marker: a trigger box of 2 units at (30, 1, 10), off the test stage's own markers.
LevelM* marker(eng::World& world) {
    eng::SceneObject* o = world.createObject("Marker");
    o->setPosition({30, 1, 10});
    auto* box = o->addComponent<eng::Collider>();
    box->trigger = true;
    box->size = Vec3(2.0f);
    return o->addComponent<LevelM>();
}

// Entering markers in turn (group, id) and whether the last entry threw the player back.
TEST_F(LevelsTest, TheRouteCheckSendsAWrongRouteBackToASpawnPoint) {
    struct Entry {
        int zu, id;
    };
    struct Case {
        std::vector<Entry> entries;
        bool thrown;
    } cases[] = {
        {{{1, 1}, {2, 2}, {3, 2}}, false},
        {{{1, 1}, {2, 3}, {3, 2}}, true},
        {{{1, 1}, {2, 3}, {3, 2}, {2, 2}, {3, 2}}, false},  // group 1 still holds id 1
        {{{3, 2}}, true},                                   // all zeros recorded
        {{{0, 9}, {1, 1}, {2, 2}, {3, 2}}, false},          // group 0 is not looked at
    };
    LevelM* m = marker(session->world());
    for (auto& c : cases) {
        LevelM::zui.assign(4, 0);
        bool thrown = false;
        for (auto& e : c.entries) {
            m->zu = e.zu;
            m->id = e.id;
            place({30, 0.9f, 10});
            steps(2);
            thrown = glm::length(player->object()->position() - Vec3(30, 0.9f, 10)) > 1.0f;
            place({30, 0.9f, 20});  // out again
            steps(2);
        }
        EXPECT_EQ(thrown, c.thrown) << c.entries.size() << " entries";
    }
}

TEST_F(LevelsTest, OnlyTheExactTagCountsAndASingleSpawnPointIsAlwaysTheTarget) {
    LevelM* m = marker(session->world());
    m->zu = 1;
    m->id = 7;
    LevelM::zui.assign(4, 0);
    for (const char* tag : {"player", ""}) {
        player->object()->setTag(tag);
        place({30, 0.9f, 10});
        steps(2);
        place({30, 0.9f, 20});
        steps(2);
    }
    EXPECT_EQ(LevelM::zui[1], 0);
    player->object()->setTag("Player");
    auto* holder = SpainPos::ScenePos.get();
    holder->pos.resize(1);
    m->zu = 3;
    place({30, 0.9f, 10});
    steps(2);
    EXPECT_NEAR(glm::length(player->object()->position() - holder->pos[0]->position()), 0.0f, 0.05f);
}

TEST_F(LevelsTest, AMapChangeVolumeStartsTheChangeForThePlayerAlone) {
    // A body that is not the player (an attack bullet flying on) falls through it: no change.
    eng::SceneObject* ball = session->world().createObject("Projectile");
    ball->setTag("zd");
    ball->setPosition({16, 4, -64});
    ball->addComponent<eng::Collider>()->shape = eng::ShapeKind::Sphere;
    ball->addComponent<eng::Body>();
    SpainPos::ScenePos->nextScene = "";
    steps(60);
    EXPECT_EQ(SpainPos::ScenePos->nextScene, "");
    EXPECT_FALSE(UIManger::M->uimapchui->activeSelf());
    // The player does change the map.
    player->object()->setTag("Player");
    place({16, 4, -64});
    steps(60);
    EXPECT_EQ(SpainPos::ScenePos->nextScene, "Main");
    EXPECT_TRUE(UIManger::M->uimapchui->activeSelf());
}

TEST_F(LevelsTest, AStageWithoutSpawnHolderReportsAndThePlayerStillCannotFallForEver) {
    // A stage made in code: no spawn holder, no ground.
    eng::World& w = session->world();
    SpainPos::ScenePos->object()->setActive(false);
    w.destroy(SpainPos::ScenePos->object());
    w.destroy(find("/Ground"));
    steps(1);
    ASSERT_FALSE(SpainPos::ScenePos);
    player->Guandi();
    EXPECT_EQ(logged("the stage has no boss position"), 1);
    player->Fuhuoyd();
    EXPECT_EQ(logged("the stage has no spawn holder SpainPos: Player.chushi has no start point"), 1);
    steps(200);  // falls: below the kill height it is reported and put back (at the origin here)
    EXPECT_GE(logged("fell below the kill height"), 1);
    EXPECT_GT(player->object()->position().y, -30.0f);
}

// The stage's map-change overlay carries a loading screen (its bar's parent is the overlay).
TEST_F(LevelsTest, TheLoadingScreenFillsOnePercentAFrameAndTheSceneSwitchesOnlyAtAHundred) {
    eng::Slider* bar = find("/StageUI/changeMap/Progress")->getComponent<eng::Slider>();
    ASSERT_NE(bar, nullptr);
    eng::SceneObject* overlay = find("/StageUI/changeMap");
    UIManger::M->mapchange("Main");
    float before = bar->value;
    int frames = 0;
    // Headless frames take next to no time: each waits a little for the reading worker.
    while (session->scenes().activeScene() != "Main" && frames < 4000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        steps(1);
        ++frames;
        if (session->scenes().activeScene() == "Main") break;
        EXPECT_TRUE(overlay->activeSelf() || bar->value == 1.0f) << "frame " << frames;
        EXPECT_NEAR(bar->value - before, 0.01f, 0.011f) << "frame " << frames;  // 0 or 1 percent
        EXPECT_LE(bar->value, 1.0f);
        before = bar->value;
    }
    ASSERT_EQ(session->scenes().activeScene(), "Main") << frames << " frames; bar " << bar->value;
    EXPECT_GE(frames, 100);
    EXPECT_FLOAT_EQ(bar->value, 1.0f);
    EXPECT_FALSE(overlay->activeSelf());
    steps(2);
    // The stage's player survived and stands on the new scene's start point.
    EXPECT_EQ(Player::_Player.get(), player);
    EXPECT_NEAR(glm::length(player->object()->position() - find("/SpawnPoints/Start")->position()), 0.0f, 0.2f);
}

// A scene change asked for while the loading screen's load is under way goes ahead of it; the
// dropped load's screen closes instead of staying over every later scene, taking its taps.
TEST_F(LevelsTest, ADroppedLoadClosesItsLoadingScreen) {
    eng::SceneObject* overlay = find("/StageUI/changeMap");
    ASSERT_NE(overlay, nullptr);
    eng::Ref<eng::SceneObject> kept(overlay);
    UIManger::M->mapchange("Main");
    steps(3);
    ASSERT_TRUE(overlay->activeSelf());
    session->scenes().requestLoad("Main");
    for (int i = 0; i < 300 && kept && kept->activeSelf(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        steps(1);
    }
    EXPECT_EQ(session->scenes().activeScene(), "Main");
    if (eng::SceneObject* still = kept.get()) {
        EXPECT_FALSE(still->activeInHierarchy()) << "the dropped load's screen is still up";
    }
}

TEST_F(LevelsTest, TheSceneLoadedLastOnlyPutsThePlayerBackAndAnEmptyTargetIsSaidAndHides) {
    eng::Slider* bar = find("/StageUI/changeMap/Progress")->getComponent<eng::Slider>();
    eng::SceneObject* overlay = find("/StageUI/changeMap");
    struct Case {
        const char* target;
        bool backToStart;
        int said;  // lines naming the empty target, so far
    } cases[] = {{"", false, 1}, {"TestStage", true, 1}};
    for (const Case& c : cases) {
        overlay->setActive(false);
        place({3, 0.9f, -25});
        UIManger::M->mapchange(c.target);
        steps(150);
        EXPECT_EQ(session->scenes().activeScene(), "TestStage") << c.target;
        // An empty target loads nothing and is said; the overlay hides again either way (left up,
        // it would cover the stage for good), and the scene loaded last puts the player back.
        EXPECT_FALSE(overlay->activeSelf()) << c.target;
        EXPECT_EQ(logged("the next scene's name is empty: nothing loads"), c.said) << c.target;
        EXPECT_FLOAT_EQ(bar->value, 0.0f) << c.target;
        const float fromStart = glm::length(player->object()->position() - find("/SpainPos/Start")->position());
        EXPECT_EQ(fromStart < 0.2f, c.backToStart) << c.target;
    }
}

}  // namespace

namespace {

// The route holds only for group 1 id 1, group 2 id 2 and, at the checkpoint, group 3 id 2:
// every other id of any of the three, 0 to 3 and a stray one, throws the player back.
TEST_F(LevelsTest, TheRouteCheckPassesOnlyForGroupThreeIdTwoAfterOneOneAndTwoTwo) {
    LevelM* m = marker(session->world());
    const auto enter = [&](int zu, int id) {
        m->zu = zu;
        m->id = id;
        place({30, 0.9f, 10});
        steps(2);
        const bool thrown = glm::length(player->object()->position() - Vec3(30, 0.9f, 10)) > 1.0f;
        place({30, 0.9f, 20});
        steps(2);
        return thrown;
    };
    const int ids[] = {0, 1, 2, 3, -2};
    int passed = 0;
    for (int one : ids)
        for (int two : ids)
            for (int three : ids) {
                SCOPED_TRACE(testing::Message() << one << " " << two << " " << three);
                LevelM::zui.assign(4, 0);
                EXPECT_FALSE(enter(1, one));
                EXPECT_FALSE(enter(2, two));
                const bool right = one == 1 && two == 2 && three == 2;
                EXPECT_EQ(enter(3, three), !right);
                EXPECT_EQ(LevelM::zui[3], three);
                passed += !enter(3, three) ? 1 : 0;  // the same checkpoint again: the same answer
            }
    EXPECT_EQ(passed, 1);
}

}  // namespace
