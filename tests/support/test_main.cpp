// Test entry point: keeps the engine log off the console unless GAME_TEST_LOG is set, so the
// test output shows only what failed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("GAME_TEST_LOG")) eng::log().setConsoleEnabled(false);
    return RUN_ALL_TESTS();
}
