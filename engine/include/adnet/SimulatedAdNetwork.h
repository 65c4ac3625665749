#pragma once
// SimulatedAdNetwork: the advertising SDK with a built-in network that fills requests itself, so
// the game's ad flow runs for real (threads, latency, failures, the full-screen overlay) with no
// account and no connection.
//
// - Loads succeed with probability `fillRate` after `loadLatency` seconds; a shown full-screen
//   placement fails to show with probability `showFailureRate`. The draws come from one random
//   sequence seeded by `seed`, in the order the loads and shows are asked for.
// - Time is the network's own clock, advanced by each frame's unscaled duration in the input
//   phase (so a paused game still counts down an advertisement).
// - Events run on the network's thread. Each frame's input phase hands that thread the events due
//   by then and waits until it has delivered them, so a run with a fixed frame time sees every
//   event on the same frame every time. Events raised after that wait (a show during the frame)
//   are delivered in the next frame's input phase.
// - The overlay is a canvas of its own, above every other, kept across scene loads: a loaded
//   banner shows at its screen edge by itself; a shown full-screen placement covers the game (its
//   backdrop takes every pointer event) with a title, a countdown and a close button, and closes
//   by itself when the countdown ends. A rewarded placement earns its reward only when the
//   countdown has run out.
// - With pause-on-background set, the game's time scale is 0 while a full-screen placement shows
//   and goes back to what it was when it closes.
#include <memory>
#include <string>

#include "adnet/AdSdk.h"
#include "adnet/AdSettings.h"
#include "core/Handle.h"
#include "core/World.h"

namespace eng::adnet {

/// Registers the overlay's widget classes with reflection (once, with the engine's other types).
void registerAdTypes();

class SimulatedAdNetwork : public FrameModule, public AdSdk {
public:
    SimulatedAdNetwork(World& world, AdNetworkSettings settings = {});
    ~SimulatedAdNetwork() override;
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    // AdSdk
    void setPauseOnBackground(bool pause) override;
    void initialize(const std::string& applicationId) override;
    std::shared_ptr<BannerPlacement> createBanner(const std::string& unitId, BannerSize size,
                                                  ScreenPosition position) override;
    std::shared_ptr<InterstitialPlacement> createInterstitial(const std::string& unitId) override;
    std::shared_ptr<RewardedPlacement> createRewarded(const std::string& unitId) override;

    /// Advances the clock by the frame's unscaled duration, delivers the events due, then brings
    /// the overlay and the pause up to date.
    void onInput() override;
    /// The same by hand (tests): advance the clock, deliver what is due, update the overlay.
    void advance(double seconds);

    void setSettings(const AdNetworkSettings& settings);
    AdNetworkSettings settings() const;
    bool initialized() const;
    std::string applicationId() const;
    /// The placement on screen in full, or nullptr.
    std::shared_ptr<Placement> showing() const;
    /// Seconds left of the full-screen advertisement (0 when none shows).
    double secondsLeft() const;
    /// Banners loaded and on screen.
    int bannersOnScreen() const;
    /// Placements made so far (of every kind), and loads asked for.
    int placementsMade() const;
    int loadsAsked() const;
    /// Closes the full-screen advertisement now (its close button).
    void closeShown();
    /// Whether the call comes from the network's event thread.
    bool onEventThread() const;

private:
    void updateOverlay();
    void updatePause();

    World& world_;
    std::shared_ptr<AdNetworkCore> core_;
    Ref<SceneObject> overlay_;
    bool paused_ = false;
    float savedScale_ = 1.0f;
};

}  // namespace eng::adnet
