#pragma once
// The advertising SDK as the game sees it: initialise with an application identifier, then create
// placements (banner, interstitial, rewarded) by ad-unit identifier, subscribe to their events,
// load them with an ad request, and show the full-screen ones once they are loaded.
//
//   eng::adnet::AdSdk& sdk = *world.module<eng::adnet::AdSdk>();
//   sdk.setPauseOnBackground(true);
//   sdk.initialize(settings.appId);
//   auto ad = sdk.createInterstitial(settings.interstitialUnit);
//   ad->closed.subscribe([](eng::adnet::Placement&, const eng::adnet::AdEventArgs&) { ... });
//   ad->load(eng::adnet::AdRequestBuilder().addKeyword("game").build());
//   ...
//   if (ad->isLoaded()) ad->show();
//
// Contract:
// - Every operation may be called from any thread; it returns at once. Loading, opening and
//   closing happen later, reported through the placement's events.
// - Events arrive on the SDK's own thread, never on the caller's, one at a time, in the order the
//   SDK raises them. A handler may call the SDK (create, load, show, destroy) from inside an event.
//   Whatever a handler wants the game to see goes through the world's main-thread queue.
// - Subscribers of one event are called in the order they subscribed.
// - A placement can be shown once per load; show on a placement that is not loaded does nothing.
//   After it closes it reads as not loaded; load it again or make a new one.
// - destroy() ends a placement: it is taken off the screen, and events still due for it are
//   dropped. A destroyed placement never loads again.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace eng::adnet {

enum class Gender { Unknown, Male, Female };

/// What an ad request says about the player and the context; the network may target by it.
struct AdRequest {
    std::vector<std::string> keywords;
    Gender gender = Gender::Unknown;
    int birthYear = 0, birthMonth = 0, birthDay = 0;  // 0: not given
    bool childDirectedSet = false;
    bool childDirected = false;
    std::map<std::string, std::string> extras;
};

class AdRequestBuilder {
public:
    AdRequestBuilder& addKeyword(const std::string& keyword);
    AdRequestBuilder& setGender(Gender gender);
    AdRequestBuilder& setBirthday(int year, int month, int day);
    AdRequestBuilder& tagForChildDirectedTreatment(bool childDirected);
    AdRequestBuilder& addExtra(const std::string& key, const std::string& value);
    AdRequest build() const { return request_; }

private:
    AdRequest request_;
};

/// The argument records events carry.
struct AdEventArgs {};
struct AdFailedToLoadArgs {
    std::string message;
};
struct AdErrorArgs {
    std::string message;
};
struct Reward {
    std::string type;
    double amount = 0.0;
};

class Placement;

/// One event of a placement: handlers take the placement that raised it and the event's record.
template <class Args>
class AdEvent {
public:
    using Handler = std::function<void(Placement& sender, const Args& args)>;
    void subscribe(Handler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_.push_back(std::move(handler));
    }
    size_t subscriberCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return handlers_.size();
    }
    /// Calls every handler in order (the SDK's thread does this).
    void raise(Placement& sender, const Args& args) const {
        std::vector<Handler> now;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            now = handlers_;
        }
        for (const Handler& h : now) h(sender, args);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
};

enum class PlacementKind { Banner, Interstitial, Rewarded };
enum class PlacementState { Created, Loading, Loaded, Failed, Showing, Closed, Destroyed };
enum class BannerSize { AdaptiveFullWidth, Standard };
enum class ScreenPosition { Top, Bottom };

class AdNetworkCore;

/// A placement: one ad unit's slot. Made by the SDK only.
class Placement : public std::enable_shared_from_this<Placement> {
public:
    virtual ~Placement() = default;
    PlacementKind kind() const { return kind_; }
    const std::string& unitId() const { return unitId_; }
    PlacementState state() const;
    bool isLoaded() const { return state() == PlacementState::Loaded; }
    /// The request of the last load (what the network was asked for).
    AdRequest lastRequest() const;
    void load(const AdRequest& request);
    void destroy();

    AdEvent<AdEventArgs> loaded;
    AdEvent<AdFailedToLoadArgs> failedToLoad;
    AdEvent<AdEventArgs> opening;
    AdEvent<AdEventArgs> closed;

protected:
    Placement(std::shared_ptr<AdNetworkCore> core, PlacementKind kind, std::string unitId)
        : core_(std::move(core)), kind_(kind), unitId_(std::move(unitId)) {}
    void showPlacement();

private:
    friend class AdNetworkCore;
    std::shared_ptr<AdNetworkCore> core_;
    PlacementKind kind_;
    std::string unitId_;
    // Guarded by the core's mutex.
    PlacementState state_ = PlacementState::Created;
    AdRequest request_;
    std::uint64_t loadSerial_ = 0;
};

class BannerPlacement : public Placement {
public:
    BannerSize size() const { return size_; }
    ScreenPosition position() const { return position_; }
    AdEvent<AdEventArgs> leavingApplication;

    BannerPlacement(std::shared_ptr<AdNetworkCore> core, std::string unitId, BannerSize size, ScreenPosition position)
        : Placement(std::move(core), PlacementKind::Banner, std::move(unitId)), size_(size), position_(position) {}

private:
    BannerSize size_;
    ScreenPosition position_;
};

class InterstitialPlacement : public Placement {
public:
    void show() { showPlacement(); }
    AdEvent<AdEventArgs> leavingApplication;

    InterstitialPlacement(std::shared_ptr<AdNetworkCore> core, std::string unitId)
        : Placement(std::move(core), PlacementKind::Interstitial, std::move(unitId)) {}
};

class RewardedPlacement : public Placement {
public:
    void show() { showPlacement(); }
    AdEvent<AdErrorArgs> failedToShow;
    AdEvent<Reward> userEarnedReward;

    RewardedPlacement(std::shared_ptr<AdNetworkCore> core, std::string unitId)
        : Placement(std::move(core), PlacementKind::Rewarded, std::move(unitId)) {}
};

/// The SDK's entry points.
class AdSdk {
public:
    virtual ~AdSdk() = default;
    /// While a full-screen advertisement covers the game, the game is paused (time stands still).
    virtual void setPauseOnBackground(bool pause) = 0;
    virtual void initialize(const std::string& applicationId) = 0;
    virtual std::shared_ptr<BannerPlacement> createBanner(const std::string& unitId, BannerSize size,
                                                          ScreenPosition position) = 0;
    virtual std::shared_ptr<InterstitialPlacement> createInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedPlacement> createRewarded(const std::string& unitId) = 0;
};

}  // namespace eng::adnet
