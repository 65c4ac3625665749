/*
 * Carries callbacks from posters to whichever thread calls runPending, through a mutex-guarded
 * list they share with the queue. Destroying the queue closes the list and discards what is
 * waiting, so later posts return false.
 */
#include "core/MainThread.h"

#include <exception>

#include "core/Log.h"

namespace eng {

bool MainThreadPoster::operator()(std::function<void()> fn) const {
    if (!shared_ || !fn) return false;
    std::lock_guard lock(shared_->mutex);
    if (!shared_->open) return false;
    shared_->pending.push_back(std::move(fn));
    return true;
}

MainThreadQueue::MainThreadQueue(World& world)
    : world_(world), shared_(std::make_shared<main_thread_detail::Shared>()) {
    world_.addModule(this);
}

MainThreadQueue::~MainThreadQueue() {
    world_.removeModule(this);
    std::lock_guard lock(shared_->mutex);
    shared_->open = false;
    shared_->pending.clear();
}

void MainThreadQueue::runPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(shared_->mutex);
        // Swapping lets the callbacks run without the lock, so one may post again; that new
        // callback waits for the next call.
        batch.swap(shared_->pending);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (const std::exception& e) {
            log().error(std::string("main-thread queue: a posted callback threw: ") + e.what());
        } catch (...) {
            log().error("main-thread queue: a posted callback threw an unknown exception");
        }
    }
}

}  // namespace eng
