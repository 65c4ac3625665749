#pragma once
// The shared state of the simulated network: placements, the clock, the random sequence and the
// event thread's queue. Placements hold it by shared ownership, so a placement kept by the game
// after the network module is gone still answers (and does nothing).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "adnet/SimulatedAdNetwork.h"

namespace eng::adnet {

class AdNetworkCore {
public:
    explicit AdNetworkCore(const AdNetworkSettings& settings);
    ~AdNetworkCore();

    void start();
    void stop();

    // What placements ask for (any thread).
    void load(Placement& p, const AdRequest& request);
    void show(Placement& p);
    void destroy(Placement& p);
    PlacementState state(const Placement& p) const;
    /// False once the placement is destroyed: its events still due are dropped.
    bool live(const Placement& p) const;
    AdRequest request(const Placement& p) const;

    // The main thread's side.
    /// Moves the clock on, hands the event thread what is due and waits until it is delivered.
    void advance(double seconds);
    void closeShown(bool finished);
    int bannersOnScreen() const;
    /// Counts a new placement and forgets those nobody holds any more.
    void remember(const std::shared_ptr<Placement>& p);
    int placementsMade = 0;

    mutable std::mutex mutex;
    AdNetworkSettings settings;
    bool pauseOnBackground = false;
    bool initialized = false;
    std::string applicationId;
    double clock = 0.0;
    std::weak_ptr<Placement> shown;
    double shownSince = 0.0;
    std::vector<std::weak_ptr<Placement>> placements;
    int loadsAsked = 0;
    std::thread::id eventThread;

private:
    struct Task {
        double due;
        std::uint64_t serial;
        std::function<void()> run;
    };
    /// Queues `run` for the event thread at clock + delay (mutex held).
    void schedule(double delay, std::function<void()> run);
    void closeLocked(Placement& p, bool finished);
    void workerLoop();
    bool runnableLocked() const;

    std::mt19937_64 random_;
    std::vector<Task> tasks_;  // a heap: earliest due first, then first asked
    std::uint64_t nextSerial_ = 0;
    std::uint64_t released_ = 0;  // tasks below this serial may run once due
    bool busy_ = false;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::thread worker_;
};

}  // namespace eng::adnet
