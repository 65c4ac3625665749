#pragma once
// The main-thread queue: other threads hand callbacks to the main thread, which runs them at one
// fixed point of the frame, the start of the input phase (before pending scene loads and
// platform events), so a callback sees the world as the frame's hooks will.
//
//     // main thread, once: the runtime made the queue; an SDK wrapper keeps a poster
//     eng::MainThreadPoster post = world.module<eng::MainThreadQueue>()->poster();
//     // any thread, at any time:
//     post([reward = 5] { Gsen::gse->Jinbi += reward; });
//
// Promises:
// - Each callback runs once, on the main thread, in the input phase of the first frame that
//   begins after the post returned.
// - Callbacks of one posting thread run in the order they were posted (one queue for all).
// - A callback posted by a callback runs in the next frame, not in the same pass.
// - A callback that throws is logged with the queue's name and the others still run.
// - A poster may outlive the queue (a late SDK callback): posts then do nothing and return false.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/World.h"

namespace eng {

/// False where the build has no threads (the web page without cross-origin isolation): the
/// modules that work in the background (scene reading, the simulated ad network's events) then do
/// that work on the main thread, in the same order and at the same points of the frame.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kBackgroundThreads = false;
#else
inline constexpr bool kBackgroundThreads = true;
#endif

namespace main_thread_detail {
struct Shared {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    bool open = true;
};
}  // namespace main_thread_detail

/// A copyable handle that any thread posts through.
class MainThreadPoster {
public:
    MainThreadPoster() = default;
    /// Queues `fn` for the main thread; false when the queue is gone (or the handle is empty).
    bool operator()(std::function<void()> fn) const;

private:
    friend class MainThreadQueue;
    explicit MainThreadPoster(std::shared_ptr<main_thread_detail::Shared> s) : shared_(std::move(s)) {}
    std::shared_ptr<main_thread_detail::Shared> shared_;
};

/// The frame module that runs the posted callbacks (one a world; the runtime adds it first).
class MainThreadQueue : public FrameModule {
public:
    explicit MainThreadQueue(World& world);
    ~MainThreadQueue() override;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    MainThreadPoster poster() const { return MainThreadPoster(shared_); }
    bool post(std::function<void()> fn) const { return poster()(std::move(fn)); }

    /// Runs what was posted so far (the input phase calls it).
    void onInput() override { runPending(); }
    void runPending();

private:
    World& world_;
    std::shared_ptr<main_thread_detail::Shared> shared_;
};

}  // namespace eng
