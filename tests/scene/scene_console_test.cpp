// `scene NAME`: a single-mode load as the game does it, run until the scene is active.
#include "ConsoleFixture.h"
#include "scene/SceneManager.h"

using namespace eng;
using consoletest::ConsoleFixture;

namespace {

// Members are built before the constructor body runs, so scenes already exists on the fixture's
// world when the scene list is read from script-assets.
struct SceneConsole : ConsoleFixture {
    SceneConsole() {
        installSceneConsole(console);
        std::string error;
        EXPECT_TRUE(scenes.loadSceneList(error)) << error;
    }
    SceneManager scenes{world, GAME_TEST_DIR "/scene/script-assets"};
};

TEST_F(SceneConsole, SceneReplacesTheCurrentOneBeforeTheNextLine) {
    // No line waits between a scene command and its expects, so they hold only if the command
    // returns with the new scene active and the old objects, /Rig included, gone.
    ok("scene Arena\n"
       "expect /Arena:Gauge.coins == 9\n"
       "expect Gauge.main.label == \"arena\"\n"
       "expect /Arena.layer == 8\n"
       "expect /Rig == none\n"
       "scene Start\n"
       "expect /Start.active == true\n"
       "expect /Arena == none\n");
    EXPECT_EQ(scenes.activeScene(), "Start");
}

TEST_F(SceneConsole, ScenesThatCannotLoadSayWhyAndChangeNothing) {
    EXPECT_EQ(failure("scene Nowhere"),
              "t.script:1: expected a scene of the scene list (Start, Arena, Broken); found \"Nowhere\"");
    const std::string broken = failure("scene Broken");
    // rfind from position 0 can match only at the start, so this fixes the prefix and leaves the
    // loader's own reason after it free.
    EXPECT_EQ(broken.rfind("t.script:1: expected scene \"Broken\" to load; found: ", 0), 0u) << broken;
    EXPECT_NE(broken.find("NoSuchKind"), std::string::npos) << broken;
    ok("expect /Rig.active == true\nexpect /Wreck == none");
    EXPECT_EQ(failure("scene"), "t.script:1: scene needs a scene name; found the end of the line");
}

}  // namespace
