// Held keys: names, press and release, and a tap that lasts exactly one frame.
#include <gtest/gtest.h>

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
