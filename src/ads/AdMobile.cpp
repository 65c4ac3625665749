/*
 * Keeps the game's advertising placements alive. Each request method replaces its placement with a
 * new one, subscribes the handlers and starts the load; for the interstitials and the rewarded
 * placement the closed event leads back to the same method, so another load follows each showing.
 * Without an SDK in the world the request methods do nothing and the placements stay null, which
 * is why they are tested before use.
 */
#include "ads/AdMobile.h"

#include <cmath>
#include <cstdio>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "screen/Gui.h"
#include "screen/Screen.h"

using namespace eng::adnet;

eng::adnet::AdSdk* AdMobile::sdk() const { return object()->world().module<AdSdk>(); }

void AdMobile::onStart() {
    life_->self = this;
    _instance = this;
    // Has to be set before the first request: handler() copies post_ when it subscribes, so a
    // placement made earlier would keep an empty poster.
    if (auto* queue = world().module<eng::MainThreadQueue>()) post_ = queue->poster();
    else eng::log().warning("AdMobile on " + object()->path() + ": this world has no main-thread queue; the SDK's events go unheard");
    AdSettings settings;
    // Seeded with the current identifiers because they are assigned back below even when the load
    // fails; this keeps them as long as the failed load leaves the settings untouched.
    settings.ids = ids_;
    std::string error;
    if (!loadAdSettings(settingsFile, settings, error))
        eng::log().error("AdMobile on " + object()->path() + ": " + error + " (the identifiers stay as they were)");
    ids_ = settings.ids;
    AdSdk* s = sdk();
    if (!s) {
        eng::log().warning("AdMobile on " + object()->path() + ": this world has no advertising SDK; no placement is made");
        return;
    }
    s->setPauseOnBackground(true);
    // Needs the application identifier, so it follows the settings load, and it precedes the first
    // placement.
    s->initialize(ids_.applicationId);
    CreateAndLoadRewardedAd();
    RequestBanner();
    RequestInterstitial();
    RequestInterstitial1();
}

void AdMobile::onDestroyed() {
    // Cleared before the placements are destroyed. A closed event still waiting in the queue would
    // otherwise call a request method and make a new placement for a component that is going away.
    life_->self = nullptr;
    // The component owns its banner and interstitials: a scene load that replaces this component
    // takes its banner off the screen, so the next one's banner does not pile on top of it.
    if (bannerView) bannerView->destroy();
    if (interstitial) interstitial->destroy();
    if (interstitial1) interstitial1->destroy();
    bannerView.reset();
    interstitial.reset();
    interstitial1.reset();
    rewardedAd.reset();
}

AdRequest AdMobile::CreateAdRequest() const {
    // Built from constants alone, so the requests of all four placements differ only in the ad
    // unit they are loaded for.
    return AdRequestBuilder()
        .addKeyword("game")
        .setGender(Gender::Male)
        .setBirthday(1985, 1, 1)
        .tagForChildDirectedTreatment(false)
        .addExtra("color_bg", "9B30FF")
        .build();
}

void AdMobile::RequestBanner() {
    AdSdk* s = sdk();
    if (!s) return;
    // The old banner must leave the screen first, or two would sit at the top.
    if (bannerView) bannerView->destroy();
    bannerView = s->createBanner(ids_.bannerUnit, BannerSize::AdaptiveFullWidth, ScreenPosition::Top);
    bannerView->loaded.subscribe(handler<AdEventArgs>(&AdMobile::HandleAdLoaded));
    bannerView->failedToLoad.subscribe(handler<AdFailedToLoadArgs>(&AdMobile::HandleAdFailedToLoad));
    bannerView->opening.subscribe(handler<AdEventArgs>(&AdMobile::HandleAdOpened));
    bannerView->closed.subscribe(handler<AdEventArgs>(&AdMobile::HandleAdClosed));
    bannerView->leavingApplication.subscribe(handler<AdEventArgs>(&AdMobile::HandleAdLeftApplication));
    // Loading comes last: the SDK reports on its own thread, so a result could arrive before a
    // later subscription.
    bannerView->load(CreateAdRequest());
}

// Runs at start, after the placement closes, and from ShowInterstitial() when the current one is
// used up.
void AdMobile::RequestInterstitial() {
    AdSdk* s = sdk();
    if (!s) return;
    if (interstitial) interstitial->destroy();
    interstitial = s->createInterstitial(ids_.interstitialUnit);
    interstitial->loaded.subscribe(handler<AdEventArgs>(&AdMobile::HandleInterstitialLoaded));
    // This handler is empty, so a failed load is not retried at once; the next ShowInterstitial()
    // finds the Failed state and makes a new request.
    interstitial->failedToLoad.subscribe(handler<AdFailedToLoadArgs>(&AdMobile::HandleInterstitialFailedToLoad));
    interstitial->opening.subscribe(handler<AdEventArgs>(&AdMobile::HandleInterstitialOpened));
    interstitial->closed.subscribe(handler<AdEventArgs>(&AdMobile::HandleInterstitialClosed));
    interstitial->leavingApplication.subscribe(handler<AdEventArgs>(&AdMobile::HandleInterstitialLeftApplication));
    interstitial->load(CreateAdRequest());
}

// Separate handlers keep the two interstitials independent: closing one reloads that one alone.
void AdMobile::RequestInterstitial1() {
    AdSdk* s = sdk();
    if (!s) return;
    if (interstitial1) interstitial1->destroy();
    interstitial1 = s->createInterstitial(ids_.interstitial1Unit);
    interstitial1->loaded.subscribe(handler<AdEventArgs>(&AdMobile::HandleInterstitialLoaded1));
    interstitial1->failedToLoad.subscribe(handler<AdFailedToLoadArgs>(&AdMobile::HandleInterstitialFailedToLoad1));
    interstitial1->opening.subscribe(handler<AdEventArgs>(&AdMobile::HandleInterstitialOpened1));
    interstitial1->closed.subscribe(handler<AdEventArgs>(&AdMobile::HandleInterstitialClosed1));
    interstitial1->leavingApplication.subscribe(handler<AdEventArgs>(&AdMobile::HandleInterstitialLeftApplication1));
    interstitial1->load(CreateAdRequest());
}

void AdMobile::CreateAndLoadRewardedAd() {
    AdSdk* s = sdk();
    if (!s) return;
    // The previous rewarded placement is dropped: it has no destroy operation.
    rewardedAd = s->createRewarded(ids_.rewardedUnit);
    rewardedAd->loaded.subscribe(handler<AdEventArgs>(&AdMobile::HandleRewardedAdLoaded));
    // Unlike the interstitials, a failed load here leads to an immediate retry, limited by the
    // reward flag.
    rewardedAd->failedToLoad.subscribe(handler<AdFailedToLoadArgs>(&AdMobile::HandleRewardedAdFailedToLoad));
    rewardedAd->opening.subscribe(handler<AdEventArgs>(&AdMobile::HandleRewardedAdOpening));
    rewardedAd->failedToShow.subscribe(handler<AdErrorArgs>(&AdMobile::HandleRewardedAdFailedToShow));
    rewardedAd->userEarnedReward.subscribe(handler<Reward>(&AdMobile::HandleUserEarnedReward));
    rewardedAd->closed.subscribe(handler<AdEventArgs>(&AdMobile::HandleRewardedAdClosed));
    rewardedAd->load(CreateAdRequest());
}

// The first failure requests again and sets the flag; with the flag set, later failures return at
// once. No method here clears it, so the retry is spent for the component's life unless the field
// is set from outside. Setting it after the request is early enough, because the next failure
// event comes through the main-thread queue.
void AdMobile::HandleRewardedAdFailedToLoad() {
    if (reward) return;
    CreateAndLoadRewardedAd();
    reward = true;
}

// Does nothing when no advertisement is ready and, unlike the interstitial versions, asks for no
// new one.
void AdMobile::ShowRewardedAd() {
    if (rewardedAd && rewardedAd->isLoaded()) rewardedAd->show();
}

bool AdMobile::fullScreenShowing() const {
    auto on = [](const auto& p) { return p && p->state() == eng::adnet::PlacementState::Showing; };
    return on(interstitial) || on(interstitial1) || on(rewardedAd);
}

namespace {
// A placement that will not show again by itself: its load failed, or a show failed and used the
// load up without a closed event (which would have asked for the next one).
bool usedUp(const std::shared_ptr<eng::adnet::InterstitialPlacement>& p) {
    // A missing placement counts as used up, so a show call also requests one where none was made.
    if (!p) return true;
    const auto st = p->state();
    // A placement that is still loading is not used up, so repeated show calls do not restart its
    // load.
    return st == eng::adnet::PlacementState::Failed || st == eng::adnet::PlacementState::Closed;
}
}  // namespace

void AdMobile::ShowInterstitial() {
    if (interstitial && interstitial->isLoaded()) interstitial->show();
    // Otherwise the screen that asks would never show one again: the next is asked for now.
    if (usedUp(interstitial)) RequestInterstitial();
}

void AdMobile::ShowInterstitial1() {
    // The used-up test follows the show, so a show that fails on the spot is replaced in the same
    // call.
    if (interstitial1 && interstitial1->isLoaded()) interstitial1->show();
    if (usedUp(interstitial1)) RequestInterstitial1();
}

void AdMobile::aOnGUI1() {
    const float w = static_cast<float>(eng::screen::width()), h = static_cast<float>(eng::screen::height());
    char fps[32];
    // A frame time of 0.02 prints "50 fps"; zero or less prints 0 and avoids the division.
    std::snprintf(fps, sizeof fps, "%.0f fps", deltaTime > 0.0f ? 1.0f / deltaTime : 0.0f);
    eng::gui::Style big;
    big.fontSize = static_cast<int>(h * 0.06f);
    big.color = {0, 0, 0.5f, 1};
    eng::gui::label({0, 0, w, h}, fps, big);  // lower right in the original layout
    eng::gui::Style b;
    b.fontSize = static_cast<int>(w * 0.035f);
    const float bw = w * 0.35f, bh = h * 0.15f;
    // Takes the corner as fractions of the screen. At 1000 by 600, at(0.1, 0.225) is (100, 135)
    // with a size of 350 by 90. Rows are 0.175 apart and buttons 0.15 high, which leaves a gap of
    // 0.025.
    auto at = [&](float x, float y) { return eng::gui::Rect{w * x, h * y, bw, bh}; };
    if (eng::gui::button(at(0.1f, 0.05f), "Request\nBanner", b)) RequestBanner();
    if (eng::gui::button(at(0.1f, 0.225f), "Destroy\nBanner", b)) {
            // Only the placement is destroyed; the pointer stays set until the next request
            // replaces it.
            if (bannerView) bannerView->destroy();
    }
    if (eng::gui::button(at(0.1f, 0.4f), "Request\nInterstitial", b)) RequestInterstitial();
    if (eng::gui::button(at(0.1f, 0.575f), "Show\nInterstitial", b)) ShowInterstitial();
    if (eng::gui::button(at(0.1f, 0.75f), "Destroy\nInterstitial", b)) {
            if (interstitial) interstitial->destroy();
    }
    if (eng::gui::button(at(0.55f, 0.05f), "Request\nRewarded Ad", b)) CreateAndLoadRewardedAd();
    if (eng::gui::button(at(0.55f, 0.225f), "Show\nRewarded Ad", b)) ShowRewardedAd();
    eng::gui::label({w * 0.55f, h * 0.925f, w * 0.35f, h * 0.05f}, outputMessage);
}

// The strings are the names reflection uses, independent of the C++ names. The banner and
// interstitial request methods are not bound, so they cannot be called by name.
void AdMobile::bind(eng::ClassBuilder<AdMobile>& c) {
    c.field("deltaTime", &AdMobile::deltaTime);
    c.staticField("outputMessage", &AdMobile::outputMessage);
    c.field("hasAdcy1", &AdMobile::hasAdcy1);
    c.field("hasAdcy2", &AdMobile::hasAdcy2);
    c.field("hasAdjl", &AdMobile::hasAdjl);
    c.field("t2222", &AdMobile::t2222);
    c.staticField("_instance", &AdMobile::_instance);
    c.field("reward", &AdMobile::reward);
    c.field("settingsFile", &AdMobile::settingsFile);
    c.method("ShowRewardedAd", &AdMobile::ShowRewardedAd);
    c.method("ShowInterstitial", &AdMobile::ShowInterstitial);
    c.method("ShowInterstitial1", &AdMobile::ShowInterstitial1);
    c.method("CreateAndLoadRewardedAd", &AdMobile::CreateAndLoadRewardedAd);
}
