// The main-thread queue: callbacks posted from other threads run once each on the main thread,
// in posting order per thread, at the start of the input phase.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/Time.h"
#include "core/World.h"

using namespace eng;

namespace {

// Marks the phases a callback can be told apart from: the per-frame hook, and a module's input
// pass that was added after the queue.
class FrameMark : public Component {
public:
    std::vector<std::string>* trace = nullptr;
    void onFrame() override { trace->push_back("frame"); }
};
struct InputMark : FrameModule {
    std::vector<std::string>* trace = nullptr;
    void onInput() override { trace->push_back("input"); }
};

struct QueueFixture : ::testing::Test {
    QueueFixture() {
        timeState() = TimeState{};
        log().addSink(capture);
    }
    ~QueueFixture() override { log().removeSink(capture); }
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    World world;
    MainThreadQueue queue{world};
};

}  // namespace

TEST_F(QueueFixture, PostsFromManyThreadsRunOnceEachOnTheMainThreadInOrderPerThread) {
    constexpr int kThreads = 6, kPosts = 400;
    const std::thread::id mainId = std::this_thread::get_id();
    struct Run {
        int thread, index;
        bool onMain;
    };
    std::vector<Run> runs;  // touched by the callbacks only, which must all be on this thread
    std::atomic<int> started{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t, post = queue.poster()] {
            ++started;
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kPosts; ++i)
                EXPECT_TRUE(post([&runs, &mainId, t, i] { runs.push_back({t, i, std::this_thread::get_id() == mainId}); }));
        });
    while (started < kThreads) std::this_thread::yield();
    go = true;
    // Frames run while the threads post, so batches are cut at arbitrary points.
    std::atomic<bool> posting{true};
    std::thread joiner([&] {
        for (auto& th : threads) th.join();
        posting = false;
    });
    while (posting) world.frame(1.0f / 60.0f);
    joiner.join();
    world.frame(1.0f / 60.0f);  // what was posted after the last frame began

    ASSERT_EQ(runs.size(), size_t(kThreads * kPosts));
    std::vector<int> next(kThreads, 0);
    for (const Run& r : runs) {
        EXPECT_TRUE(r.onMain) << "thread " << r.thread << " post " << r.index;
        EXPECT_EQ(r.index, next[size_t(r.thread)]) << "thread " << r.thread << " out of order";
        next[size_t(r.thread)] = r.index + 1;
    }
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(runs.size(), size_t(kThreads * kPosts)) << "a callback ran twice";
}

TEST_F(QueueFixture, CallbacksRunFirstInTheInputPhaseAndAPostFromACallbackWaitsAFrame) {
    std::vector<std::string> trace;
    InputMark later;
    later.trace = &trace;
    world.addModule(&later);
    world.createObject("Mark")->addComponent<FrameMark>()->trace = &trace;
    world.frame(0.02f);  // starts the component
    trace.clear();

    queue.post([&] {
        trace.push_back("posted");
        queue.post([&] { trace.push_back("posted by a callback"); });
    });
    queue.post([] { throw std::runtime_error("no reward today"); });
    queue.post([&] { trace.push_back("after the throw"); });
    world.frame(0.02f);
    world.frame(0.02f);
    EXPECT_EQ(trace, (std::vector<std::string>{"posted", "after the throw", "input", "frame", "posted by a callback",
                                               "input", "frame"}));
    EXPECT_TRUE(capture->containsSince(0, "main-thread queue: a posted callback threw: no reward today"));
    world.removeModule(&later);
}

TEST(MainThreadPosterTest, APosterThatOutlivesItsQueueDropsItsPosts) {
    MainThreadPoster post;
    EXPECT_FALSE(post([] {}));
    bool ran = false;
    {
        World world;
        MainThreadQueue queue(world);
        post = queue.poster();
        EXPECT_TRUE(post([&] { ran = true; }));
    }  // gone before any frame ran it
    EXPECT_FALSE(post([&] { ran = true; }));
    EXPECT_FALSE(ran);
}
