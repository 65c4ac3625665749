// Once-only log lines: each distinct line once a run, at its level, from any thread; a new run
// (forgetOnce, which each runtime calls) reports it again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"

using namespace eng;

namespace {
struct LevelSink : LogSink {
    std::vector<std::pair<LogLevel, std::string>> lines;
    void write(LogLevel level, std::string_view line) override { lines.emplace_back(level, std::string(line)); }
};
}  // namespace

TEST(LogOnceTest, EachLineOnceARunFromAnyThreadAndAgainAfterANewRun) {
    auto sink = std::make_shared<LevelSink>();
    log().addSink(sink);
    log().forgetOnce();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) {
                log().once(LogLevel::Error, "once-test: no spawn holder");
                log().once(LogLevel::Warning, "once-test: line " + std::to_string(i % 3));
            }
        });
    for (auto& th : threads) th.join();
    log().info("once-test: a plain line");
    log().info("once-test: a plain line");
    log().forgetOnce();
    log().once(LogLevel::Error, "once-test: no spawn holder");
    log().removeSink(sink);

    int holder = 0, numbered = 0, plain = 0;
    for (auto& [level, line] : sink->lines) {
        if (line == "once-test: no spawn holder") {
            ++holder;
            EXPECT_EQ(level, LogLevel::Error);
        } else if (line.rfind("once-test: line ", 0) == 0) {
            ++numbered;
            EXPECT_EQ(level, LogLevel::Warning);
        } else if (line == "once-test: a plain line") {
            ++plain;
        }
    }
    EXPECT_EQ(holder, 2);  // once in the first run, once in the second
    EXPECT_EQ(numbered, 3);
    EXPECT_EQ(plain, 2);  // plain lines are never held back
}
