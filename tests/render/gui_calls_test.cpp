// Immediate-mode GUI calls: recorded for the frame they are made in, buttons answer the clicks of
// the frame's input.
#include <gtest/gtest.h>

#include "core/Time.h"
#include "screen/Gui.h"

using namespace eng;

TEST(GuiCalls, BelongToTheirFrameAndButtonsAnswerClicks) {
    timeState() = TimeState{};
    gui::clearClicks();
    const gui::Rect r{100, 100, 80, 40};
    timeState().frameCount = 10;
    gui::label({0, 0, 50, 20}, "hello", {20, Vec4(1, 0, 0, 1), true});
    EXPECT_FALSE(gui::button(r, "Go"));
    ASSERT_EQ(gui::calls().size(), 2u);
    EXPECT_EQ(gui::calls()[0].text, "hello");
    EXPECT_EQ(gui::calls()[0].style.fontSize, 20);
    EXPECT_EQ(gui::calls()[1].kind, gui::CallKind::Button);
    // Read after the frame: still there. Two frames on: gone; a new call starts a fresh list.
    timeState().frameCount = 11;
    EXPECT_EQ(gui::calls().size(), 2u);
    timeState().frameCount = 12;
    EXPECT_TRUE(gui::calls().empty());
    struct Case {
        Vec2 down, up;
        bool clicked;
    };
    for (Case c : {Case{{110, 110}, {170, 130}, true},    // down and up inside
                   Case{{110, 110}, {300, 130}, false},   // dragged off before release
                   Case{{50, 50}, {110, 110}, false}}) {  // pressed elsewhere
        gui::clearClicks();
        gui::reportClick(c.down, c.up);
        EXPECT_EQ(gui::button(r, "Go"), c.clicked) << c.down.x << "," << c.down.y << " to " << c.up.x << "," << c.up.y;
    }
    EXPECT_EQ(gui::calls().size(), 3u);
    gui::clearClicks();
}
