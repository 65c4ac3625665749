// Test entry point: keeps the engine log off the console unless GAME_TEST_LOG is set, so the
// test output shows only what failed, and turns the engine's contract checks on: a broken one
// fails the test where it happened and throws, so nothing reads past the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "core/Assert.h"
#include "core/Log.h"

namespace {
[[noreturn]] void failTheTest(const eng::AssertFailure& f) {
    ADD_FAILURE_AT(f.file, f.line) << "broken contract: " << f.message << " (" << f.condition << ")";
    throw std::logic_error(f.describe());
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("GAME_TEST_LOG")) eng::log().setConsoleEnabled(false);
    eng::setAssertsOn(true);
    eng::setAssertHandler(&failTheTest);
    return RUN_ALL_TESTS();
}
