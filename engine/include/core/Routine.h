#pragma once
// Routines: C++20 coroutines that a component starts and the loop resumes on later frames.
//
//   eng::Routine Blink::flash() {
//       show(true);
//       co_await eng::waitSeconds(0.5f);   // scaled seconds, at least one frame
//       show(false);
//       co_await eng::nextFrame();
//       co_await eng::endOfFrame();        // after this frame has been drawn
//   }
//   startRoutine(flash());
//
// A routine runs at once up to its first co_await. Stopping the component's routines ends it;
// so does deactivating or destroying its object; disabling only the component does not.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace eng {

class World;

enum class WaitKind : std::uint8_t { None, Seconds, Frame, EndOfFrame };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double wakeTime = 0.0;        // scaled time at which a Seconds wait is over
        std::int64_t wakeFrame = 0;   // first frame index on which it may resume
        std::exception_ptr error;
        World* world = nullptr;  // the world that runs it (set when started)

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    /// Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

/// Identifies one started routine, for stopping it alone. 0 is "none".
using RoutineId = std::uint64_t;

struct WaitSecondsAwaiter {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct EndOfFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits `seconds` of scaled time (measured from now), and at least until the next frame.
inline WaitSecondsAwaiter waitSeconds(float seconds) { return {seconds}; }
/// Waits until the next frame's routine pass.
inline NextFrameAwaiter nextFrame() { return {}; }
/// Waits until the end of the current frame, after rendering and the GUI pass.
inline EndOfFrameAwaiter endOfFrame() { return {}; }

}  // namespace eng
