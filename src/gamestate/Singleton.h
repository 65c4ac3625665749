#pragma once
// Singleton<T>: one lazily created T for the whole program, safe to reach from any thread.
//
// getInstance() tests `_instance` before and after taking `rolock` (double-checked creation): once
// the instance exists, callers never touch the lock; before that, the lock makes sure exactly one
// thread constructs T. `_instance` is atomic so that a thread that skips the lock also sees the
// fully constructed object (release store after construction, acquire load before use).
//
// The instance lives until the program ends and is never destroyed, so code that runs during
// static destruction can still use it.
#include <atomic>
#include <mutex>

template <class T>
class Singleton {
public:
    /// The one T, built with its parameterless constructor on first use. If that constructor
    /// throws, the exception reaches the caller, the lock is released and a later call tries again.
    static T& getInstance() {
        T* instance = _instance.load(std::memory_order_acquire);
        if (instance) return *instance;
        std::lock_guard<std::mutex> lock(rolock);
        instance = _instance.load(std::memory_order_relaxed);
        if (!instance) {
            instance = new T();
            _instance.store(instance, std::memory_order_release);
        }
        return *instance;
    }

private:
    static inline std::atomic<T*> _instance{nullptr};
    static inline std::mutex rolock;  // guards the creation of _instance
};
