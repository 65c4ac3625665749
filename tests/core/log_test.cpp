// The log's capture: a bounded ring whose line numbers run on across dropped lines.
#include <gtest/gtest.h>

#include "core/Log.h"

using namespace eng;

// Writes five lines to a sink that holds three, then checks that positions count from the first
// line ever written, so a reader can resume from the number it last got back.
TEST(CaptureSink, KeepsTheNewestLinesAndNumbersThemFromTheFirstEver) {
    CaptureSink capture(3);
    for (const char* line : {"zero", "one", "two", "three", "four"}) capture.write(LogLevel::Info, line);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"two", "three", "four"}));
    EXPECT_EQ(capture.size(), 5u);
    EXPECT_EQ(capture.dropped(), 2u);

    struct Case {
        size_t from;
        std::vector<std::string> lines;
    };
    for (const Case& c : std::vector<Case>{{0, {"two", "three", "four"}},  // dropped lines are not there
                                           {3, {"three", "four"}},
                                           {5, {}},
                                           {9, {}}}) {
        size_t next = 0;
        // Even a start past the end, such as 9, sets next to 5, the total written so far.
        EXPECT_EQ(capture.linesSince(c.from, next), c.lines) << "from " << c.from;
        EXPECT_EQ(next, 5u);
    }
    EXPECT_TRUE(capture.containsSince(4, "four"));
    EXPECT_FALSE(capture.containsSince(4, "three"));
    EXPECT_FALSE(capture.containsSince(0, "one"));

    // Clearing restarts the numbering too: size() is then 1, not 6.
    capture.clear();
    capture.write(LogLevel::Error, "again");
    EXPECT_EQ(capture.size(), 1u);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"again"});
}
