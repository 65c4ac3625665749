#pragma once
// AdMobile: the game's advertising component. At start it initialises the SDK and asks for a
// rewarded placement, a banner at the top of the screen and two interstitials; the defeat panel
// and the main menu show them through the three show operations. Full-screen placements reload
// after they close. Nothing is reported back: the caller gives the revival whether or not an
// advertisement was shown.
//
// The SDK calls the handlers on a thread of its own; each only posts its event to the world's
// main-thread queue (core/MainThread.h), so the component's placement fields and `reward` are
// read and written on the main thread alone, in the order the events came. An event that arrives
// after the component is gone finds nobody and does nothing.
#include <memory>
#include <string>

#include "adnet/AdSdk.h"
#include "adnet/AdSettings.h"
#include "core/Bind.h"
#include "core/Component.h"
#include "core/Handle.h"
#include "core/MainThread.h"
#include "widgets/Text.h"

class AdMobile : public eng::Component {
public:
    std::shared_ptr<eng::adnet::BannerPlacement> bannerView;
    std::shared_ptr<eng::adnet::BannerPlacement> bannerView1;        // not used by any operation
    std::shared_ptr<eng::adnet::InterstitialPlacement> interstitial;   // the main menu's
    std::shared_ptr<eng::adnet::InterstitialPlacement> interstitial1;  // revive at the stage start
    std::shared_ptr<eng::adnet::RewardedPlacement> rewardedAd;        // revive in place
    float deltaTime = 0.0f;                                          // the debug panel's frame time
    static inline std::string outputMessage;                         // the debug panel's status line
    bool hasAdcy1 = false, hasAdcy2 = false, hasAdjl = false;        // not used by any operation
    eng::Ref<eng::Text> t2222;                                       // not used by any operation
    static inline eng::Ref<AdMobile> _instance;                      // the one that started last
    bool reward = false;  // the one retry after a failed rewarded load has been made

    /// The settings file holding the application and ad-unit identifiers.
    std::string settingsFile = "settings/ads.json";

    void onStart() override;
    void onDestroyed() override;

    void ShowRewardedAd();
    void ShowInterstitial();
    void ShowInterstitial1();
    void CreateAndLoadRewardedAd();
    /// Whether one of the full-screen placements (an interstitial or the rewarded one) is on
    /// screen now: it covers the game, and it alone takes input.
    bool fullScreenShowing() const;
    void RequestBanner();
    void RequestInterstitial();
    void RequestInterstitial1();
    /// The debug panel (immediate-mode GUI calls); nothing calls it in the game.
    void aOnGUI1();
    static void setOutputMessage(const std::string& s) { outputMessage = s; }  // OutputMessage

    // The SDK's events.
    void HandleAdLoaded() {}
    void HandleAdFailedToLoad() {}
    void HandleAdOpened() {}
    void HandleAdClosed() {}
    void HandleAdLeftApplication() {}
    void HandleInterstitialLoaded() {}
    void HandleInterstitialFailedToLoad() {}
    void HandleInterstitialOpened() {}
    void HandleInterstitialClosed() { RequestInterstitial(); }
    void HandleInterstitialLeftApplication() {}
    void HandleInterstitialLoaded1() {}
    void HandleInterstitialFailedToLoad1() {}
    void HandleInterstitialOpened1() {}
    void HandleInterstitialClosed1() { RequestInterstitial1(); }
    void HandleInterstitialLeftApplication1() {}
    void HandleRewardedAdLoaded() {}
    void HandleRewardedAdFailedToLoad();
    void HandleRewardedAdOpening() {}
    void HandleRewardedAdFailedToShow() {}
    void HandleUserEarnedReward() {}
    void HandleRewardedAdClosed() { CreateAndLoadRewardedAd(); }

    /// The identifiers in use (read from the settings file at start).
    const eng::adnet::AdIdentifiers& identifiers() const { return ids_; }

    static void bind(eng::ClassBuilder<AdMobile>& c);

private:
    // Shared with the events posted for the main thread: `self` is cleared when the component
    // goes, so a late event finds nobody. Read and written on the main thread only.
    struct Life {
        AdMobile* self = nullptr;
    };
    template <class Args>
    auto handler(void (AdMobile::*fn)()) {
        return [life = life_, post = post_, fn](eng::adnet::Placement&, const Args&) {
            post([life, fn] {
                if (life->self) (life->self->*fn)();
            });
        };
    }
    eng::adnet::AdRequest CreateAdRequest() const;
    eng::adnet::AdSdk* sdk() const;

    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    eng::MainThreadPoster post_;  // the world's main-thread queue (empty: events are not heard)
    eng::adnet::AdIdentifiers ids_;
};
