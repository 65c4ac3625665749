// Held keys: names, press and release, and a tap that lasts exactly one frame.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/World.h"
#include "input/InputFrame.h"
#include "input/Keys.h"

using namespace eng;

TEST(Keys, NamesRoundTripAndUnknownNamesAreRefused) {
    struct Case {
        const char* name;
        std::optional<Key> key;
    } cases[] = {{"w", Key::W}, {"W", Key::W}, {"space", Key::Space}, {"ESCAPE", Key::Escape},
                 {"f12", Key::F12}, {"7", Key::Num7}, {"f13", std::nullopt}, {"ww", std::nullopt}, {"", std::nullopt}};
    for (auto& c : cases) {
        EXPECT_EQ(keys::fromName(c.name), c.key) << c.name;
        if (c.key) {
            EXPECT_EQ(keys::fromName(keys::name(*c.key)), c.key) << c.name;
        }
    }
}

TEST(Keys, TapHoldsForTheNextWholeFrameOnly) {
    World world;
    InputFrame input(world);
    keys::press(Key::A);
    keys::tap(Key::W);
    EXPECT_TRUE(keys::isHeld(Key::W));
    world.frame(0.02f);
    EXPECT_FALSE(keys::isHeld(Key::W));  // released at the end of the frame it was held in
    EXPECT_TRUE(keys::isHeld(Key::A));   // a key held down stays held
    keys::release(Key::A);
    EXPECT_FALSE(keys::isHeld(Key::A));
}

namespace {
// Counts the frames in which it saw the key held, and those in which it saw it go down.
class HeldFrames : public Component {
public:
    Key key = Key::Escape;
    int frames = 0;
    int presses = 0;  // frames that saw it go down
    void onFrame() override {
        frames += keys::isHeld(key);
        presses += keys::wentDown(key);
    }
};
}  // namespace

TEST(Keys, APressAndReleaseQuickerThanAFrameStillCountsAsOnePress) {
    using Step = std::function<void()>;
    auto down = [] { keys::press(Key::Escape); };
    auto up = [] { keys::release(Key::Escape); };
    struct Case {
        const char* what;
        std::vector<std::vector<Step>> betweenFrames;  // what happens before each frame
        int framesHeld;
        int presses;
    } cases[] = {
        {"down and up before one frame", {{down, up}, {}, {}}, 1, 1},
        {"down and up twice before one frame", {{down, up, down, up}, {}, {}}, 1, 1},
        {"down, a frame, up", {{down}, {up}, {}}, 1, 1},
        {"down, two frames, up", {{down}, {}, {up}, {}}, 2, 1},
        {"down and up, then again on the next frame: two presses", {{down, up}, {down, up}, {}}, 2, 2},
        {"down, up and down again before a frame: held on", {{down, up, down}, {}, {}}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys::releaseAll();
        World world;
        InputFrame input(world);
        auto* probe = world.createObject("probe")->addComponent<HeldFrames>();
        for (const auto& before : c.betweenFrames) {
            for (const Step& step : before) step();
            world.frame(0.02f);
        }
        EXPECT_EQ(probe->frames, c.framesHeld);
        EXPECT_EQ(probe->presses, c.presses);
        keys::releaseAll();
    }
}
