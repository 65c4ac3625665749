/*
 * Runs a pretend advertising network on a clock that moves on only in advance(). Placements
 * forward their calls here; load() and show() change state at once under the mutex and queue the
 * matching events as tasks in a heap. advance() releases the tasks queued so far, and the event
 * thread, or the caller itself when there are no background threads, runs those that are due.
 * Tasks run with the mutex free, because they and the game's handlers lock it again. Weak pointers
 * tie tasks to placements, so queued work keeps none of them alive.
 */
#include "AdNetworkCore.h"

#include <algorithm>

#include "core/MainThread.h"

namespace eng::adnet {

// ---- the request builder ----------------------------------------------------------------------

AdRequestBuilder& AdRequestBuilder::addKeyword(const std::string& keyword) {
    // Repeated keywords are all kept, whereas addExtra() replaces the value of a key given twice.
    request_.keywords.push_back(keyword);
    return *this;
}
AdRequestBuilder& AdRequestBuilder::setGender(Gender gender) {
    request_.gender = gender;
    return *this;
}
AdRequestBuilder& AdRequestBuilder::setBirthday(int year, int month, int day) {
    request_.birthYear = year;
    request_.birthMonth = month;
    request_.birthDay = day;
    return *this;
}
AdRequestBuilder& AdRequestBuilder::tagForChildDirectedTreatment(bool childDirected) {
    // Recorded separately so that an explicit false can be told from a request that never set the
    // tag.
    request_.childDirectedSet = true;
    request_.childDirected = childDirected;
    return *this;
}
AdRequestBuilder& AdRequestBuilder::addExtra(const std::string& key, const std::string& value) {
    request_.extras[key] = value;
    return *this;
}

// ---- placements -------------------------------------------------------------------------------

PlacementState Placement::state() const { return core_->state(*this); }
AdRequest Placement::lastRequest() const { return core_->request(*this); }
void Placement::load(const AdRequest& request) { core_->load(*this, request); }
void Placement::destroy() { core_->destroy(*this); }
void Placement::showPlacement() { core_->show(*this); }

// ---- the core ---------------------------------------------------------------------------------

namespace {
// The standard heap functions put the largest element in front, so the order is reversed: the
// earliest due time comes first and, on a tie, the lowest serial. Of two tasks due at 2.0 with
// serials 7 and 4, the one with serial 4 runs first.
bool later(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.serial > b.serial; }
}  // namespace

// The generator is seeded just once, here, so one seed and the same order of calls give the same
// fills and failures.
AdNetworkCore::AdNetworkCore(const AdNetworkSettings& s) : settings(s), random_(s.seed) {}

AdNetworkCore::~AdNetworkCore() { stop(); }

void AdNetworkCore::start() {
    std::lock_guard<std::mutex> lock(mutex);
    // A second start() while the thread exists does nothing; assigning over a joinable std::thread
    // would end the program.
    if (worker_.joinable()) return;
    stopping_ = false;
    if constexpr (!kBackgroundThreads) {
        eventThread = std::this_thread::get_id();  // advance() delivers the events itself
        return;
    }
    worker_ = std::thread([this] { workerLoop(); });
    // The new thread's loop first needs the mutex held here, so eventThread is set before any task
    // can run.
    eventThread = worker_.get_id();
}

void AdNetworkCore::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping_ = true;
        // Events still queued are dropped, not delivered.
        tasks_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    // The join comes after the lock is released, since the worker needs the mutex to leave its
    // loop. A stop() called from an event handler skips it, because a thread can't join itself.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

// Needs the mutex held. A negative delay counts as zero, and nothing is queued after stop(). No
// wake-up is sent: the new serial isn't below released_ until the next advance(), so an event
// raised with delay 0 inside a handler waits for that call rather than extending the current
// round.
void AdNetworkCore::schedule(double delay, std::function<void()> run) {
    if (stopping_) return;
    tasks_.push_back({clock + std::max(0.0, delay), nextSerial_++, std::move(run)});
    std::push_heap(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return later(a, b); });
}

// Looking at the front is enough. A task not yet released was queued at the current clock or
// later, so it sorts behind every released task that is already due.
bool AdNetworkCore::runnableLocked() const {
    return !tasks_.empty() && tasks_.front().due <= clock && tasks_.front().serial < released_;
}

void AdNetworkCore::workerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || runnableLocked(); });
        if (stopping_) break;
        std::pop_heap(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return later(a, b); });
        Task task = std::move(tasks_.back());
        tasks_.pop_back();
        // Marks the task as in progress while the mutex is free; with the queue alone to go by,
        // advance() could return before the handler had finished.
        busy_ = true;
        lock.unlock();
        task.run();  // raises events: handlers may call back into the network
        lock.lock();
        busy_ = false;
        if (!runnableLocked()) idle_.notify_all();
    }
    // Also reached on stop(), so that a thread waiting in advance() is let go.
    busy_ = false;
    idle_.notify_all();
}

void AdNetworkCore::advance(double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    // Zero or negative steps leave the clock alone, so it never runs backwards.
    if (seconds > 0.0) clock += seconds;
    // A full-screen advertisement whose time is up closes by itself, with its reward earned.
    if (auto p = shown.lock(); p && clock - shownSince >= settings.showSeconds) closeLocked(*p, true);
    // Must follow the automatic close above, so that the reward and closed events it queues are
    // delivered in this same call.
    released_ = nextSerial_;
    if constexpr (!kBackgroundThreads) {
        // No event thread: what is due runs here, in the order the thread would run it.
        while (!stopping_ && runnableLocked()) {
            std::pop_heap(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return later(a, b); });
            Task task = std::move(tasks_.back());
            tasks_.pop_back();
            lock.unlock();
            task.run();
            lock.lock();
        }
        return;
    }
    // Only a due event wakes the event thread (and only then is there anything to wait for):
    // waking it every frame to find nothing due cost two task switches a frame, a quarter of a
    // headless stage frame.
    if (!busy_ && !runnableLocked()) return;
    wake_.notify_all();
    if (std::this_thread::get_id() == eventThread) return;  // never wait for ourselves
    idle_.wait(lock, [&] { return stopping_ || (!busy_ && !runnableLocked()); });
}

void AdNetworkCore::load(Placement& p, const AdRequest& request) {
    std::lock_guard<std::mutex> lock(mutex);
    // Destroyed is final, and an advertisement on screen can't be reloaded. Such calls don't count
    // in loadsAsked.
    if (p.state_ == PlacementState::Destroyed || p.state_ == PlacementState::Showing) return;
    ++loadsAsked;
    p.state_ = PlacementState::Loading;
    p.request_ = request;
    // Makes an older load stale. After two quick loads the serial is 2, so the first task, holding
    // 1, returns without raising an event.
    const std::uint64_t serial = ++p.loadSerial_;
    // Drawn when asked, not when delivered, so the random sequence follows the order of the calls.
    // The draw lies in [0, 1): a rate of 0 never fills and a rate of 1 does every time.
    const bool fills = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < settings.fillRate;
    std::weak_ptr<Placement> weak = p.weak_from_this();
    schedule(settings.loadLatency, [this, weak, serial, fills] {
        auto placement = weak.lock();
        if (!placement) return;
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (placement->state_ != PlacementState::Loading || placement->loadSerial_ != serial) return;
            // Set before the event is raised, so a loaded handler can call show() straight away.
            placement->state_ = fills ? PlacementState::Loaded : PlacementState::Failed;
        }
        if (fills)
            placement->loaded.raise(*placement, {});
        else
            placement->failedToLoad.raise(*placement, {"No fill."});
    });
}

void AdNetworkCore::show(Placement& p) {
    std::lock_guard<std::mutex> lock(mutex);
    // Anything but a loaded interstitial or rewarded placement is ignored without an event.
    if (p.state_ != PlacementState::Loaded || p.kind() == PlacementKind::Banner) return;
    std::weak_ptr<Placement> weak = p.weak_from_this();
    auto failShow = [&](const std::string& why) {
        if (p.kind() != PlacementKind::Rewarded) return;  // interstitials have no such event
        // The static cast in this task relies on the kind check above, as only rewarded placements
        // have failedToShow.
        schedule(0.0, [this, weak, why] {
            if (auto placement = std::static_pointer_cast<RewardedPlacement>(weak.lock()); placement && live(*placement))
                placement->failedToShow.raise(*placement, {why});
        });
    };
    // The placement asking stays Loaded here, so it can be shown later without a new load. The
    // slot also counts as free once nobody holds the placement that was showing.
    if (!shown.expired()) {
        failShow("Another advertisement is showing.");
        return;
    }
    if (std::uniform_real_distribution<double>(0.0, 1.0)(random_) < settings.showFailureRate) {
        p.state_ = PlacementState::Closed;  // a failed show uses up the load
        failShow("The advertisement could not be shown.");
        return;
    }
    p.state_ = PlacementState::Showing;
    shown = weak;
    shownSince = clock;
    schedule(0.0, [this, weak] {
        if (auto placement = weak.lock(); placement && live(*placement)) placement->opening.raise(*placement, {});
    });
}

void AdNetworkCore::closeShown(bool finished) {
    std::lock_guard<std::mutex> lock(mutex);
    // With showSeconds at 5, closing after 3 seconds with finished false earns no reward; from 5
    // seconds on it does.
    if (auto p = shown.lock()) closeLocked(*p, finished || clock - shownSince >= settings.showSeconds);
}

// Needs the mutex held. The reward is queued before the closed event; both are due at the same
// clock, so their serials keep that order.
void AdNetworkCore::closeLocked(Placement& p, bool finished) {
    p.state_ = PlacementState::Closed;
    shown.reset();
    std::weak_ptr<Placement> weak = p.weak_from_this();
    if (finished && p.kind() == PlacementKind::Rewarded)
        schedule(0.0, [this, weak] {
            if (auto placement = std::static_pointer_cast<RewardedPlacement>(weak.lock()); placement && live(*placement))
                placement->userEarnedReward.raise(*placement, {"revive", 1.0});
        });
    schedule(0.0, [this, weak] {
        if (auto placement = weak.lock(); placement && live(*placement)) placement->closed.raise(*placement, {});
    });
}

void AdNetworkCore::destroy(Placement& p) {
    std::lock_guard<std::mutex> lock(mutex);
    p.state_ = PlacementState::Destroyed;
    // Frees the screen for another advertisement without raising a closed event.
    if (shown.lock().get() == &p) shown.reset();
}

void AdNetworkCore::remember(const std::shared_ptr<Placement>& p) {
    std::lock_guard<std::mutex> lock(mutex);
    // Clears out dead entries on each addition, so the list doesn't grow with every placement ever
    // made.
    std::erase_if(placements, [](const std::weak_ptr<Placement>& w) { return w.expired(); });
    placements.push_back(p);
    ++placementsMade;
}

// A loaded banner counts as on screen at once; banners have no separate show step.
int AdNetworkCore::bannersOnScreen() const {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const auto& w : placements)
        if (auto p = w.lock(); p && p->kind() == PlacementKind::Banner && p->state_ == PlacementState::Loaded) ++n;
    return n;
}

// Locks the mutex itself, so tasks call it with the mutex free.
bool AdNetworkCore::live(const Placement& p) const {
    std::lock_guard<std::mutex> lock(mutex);
    return p.state_ != PlacementState::Destroyed;
}

PlacementState AdNetworkCore::state(const Placement& p) const {
    std::lock_guard<std::mutex> lock(mutex);
    return p.state_;
}

AdRequest AdNetworkCore::request(const Placement& p) const {
    std::lock_guard<std::mutex> lock(mutex);
    return p.request_;
}

}  // namespace eng::adnet
