// The game's ad component against the simulated network: what it asks for at start, the show
// operations, reloads after closing, the one rewarded retry and one banner at a time.
#include <gtest/gtest.h>

#include "adnet/SimulatedAdNetwork.h"
#include "ads/AdMobile.h"
#include "core/Log.h"
#include "core/Time.h"
#include "core/MainThread.h"
#include "core/World.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "assets/Assets.h"

using namespace eng::adnet;

namespace {

struct Ads : ::testing::Test {
    Ads() {
        eng::Runtime::registerTypes(&registerGameTypes);
        eng::timeState() = eng::TimeState{};
        eng::log().setConsoleEnabled(false);
        eng::assets::setRoot(GAME_ASSET_DIR);
        AdNetworkSettings s;
        s.fillRate = 1.0;
        s.loadLatency = 0.5;
        s.showSeconds = 2.0;
        net = std::make_unique<SimulatedAdNetwork>(world, s);
    }
    ~Ads() override {
        while (world.rootCount()) world.destroyNow(world.rootAt(world.rootCount() - 1));
        net.reset();
        AdMobile::_instance.reset();
    }
    AdMobile* start() {
        auto* ad = world.createObject("Ads")->addComponent<AdMobile>();
        world.frame(0.0f);  // starts it
        return ad;
    }
    // The network's time runs on, then a frame hears the events it posted for the main thread.
    void wait(double seconds) {
        net->advance(seconds);
        world.frame(0.0f);
    }
    eng::World world;
    eng::MainThreadQueue queue{world};
    std::unique_ptr<SimulatedAdNetwork> net;
};

}  // namespace

TEST_F(Ads, StartInitialisesAndAsksForFourPlacementsWithTheSameRequest) {
    AdMobile* ad = start();
    EXPECT_EQ(AdMobile::_instance.get(), ad);
    EXPECT_TRUE(net->initialized());
    EXPECT_EQ(net->applicationId(), "hehua-sim-app-0001");  // from settings/ads.json
    EXPECT_EQ(net->placementsMade(), 4);
    ASSERT_TRUE(ad->rewardedAd && ad->bannerView && ad->interstitial && ad->interstitial1);
    EXPECT_EQ(ad->interstitial1->unitId(), "hehua-sim-interstitial-revive");
    for (Placement* p : {static_cast<Placement*>(ad->rewardedAd.get()), static_cast<Placement*>(ad->bannerView.get()),
                         static_cast<Placement*>(ad->interstitial.get()), static_cast<Placement*>(ad->interstitial1.get())}) {
        const AdRequest r = p->lastRequest();
        EXPECT_EQ(r.keywords, std::vector<std::string>{"game"});
        EXPECT_EQ(r.gender, Gender::Male);
        EXPECT_EQ(r.birthYear * 10000 + r.birthMonth * 100 + r.birthDay, 19850101);
        EXPECT_TRUE(r.childDirectedSet);
        EXPECT_FALSE(r.childDirected);
        EXPECT_EQ(r.extras.at("color_bg"), "9B30FF");
    }
    wait(0.5);
    EXPECT_EQ(net->bannersOnScreen(), 1);
}

TEST_F(Ads, TwoRevivalsInPlaceShowTheRewardedAdOnlyOnceItHasLoadedAgain) {
    AdMobile* ad = start();
    ad->ShowRewardedAd();  // still loading: nothing, no error
    wait(0.0);
    EXPECT_EQ(net->showing(), nullptr);
    wait(0.5);
    ad->ShowRewardedAd();
    wait(0.0);
    EXPECT_EQ(net->showing(), ad->rewardedAd);
    wait(2.0);  // watched and closed: a new rewarded placement is asked for
    wait(0.0);
    EXPECT_EQ(net->showing(), nullptr);
    EXPECT_EQ(net->placementsMade(), 5);
    ad->ShowRewardedAd();  // the second revival, before the new one has loaded
    wait(0.0);
    EXPECT_EQ(net->showing(), nullptr);
}

TEST_F(Ads, AClosedSecondInterstitialIsAskedForAgainAndTheFirstIsLeftAlone) {
    AdMobile* ad = start();
    wait(0.5);
    auto first = ad->interstitial;
    auto second = ad->interstitial1;
    ad->ShowInterstitial1();
    wait(0.0);
    net->closeShown();
    wait(0.0);
    EXPECT_NE(ad->interstitial1, second);
    EXPECT_EQ(second->state(), PlacementState::Destroyed);
    EXPECT_EQ(ad->interstitial, first);
    EXPECT_TRUE(first->isLoaded());
    wait(0.5);
    EXPECT_TRUE(ad->interstitial1->isLoaded());
}

TEST_F(Ads, AFailedRewardedLoadIsRetriedOnceForTheComponentsLife) {
    AdNetworkSettings s = net->settings();
    s.fillRate = 0.0;
    net->setSettings(s);
    AdMobile* ad = start();
    EXPECT_EQ(net->placementsMade(), 4);
    wait(0.5);  // every load fails: the rewarded one is retried
    EXPECT_TRUE(ad->reward);
    EXPECT_EQ(net->placementsMade(), 5);
    wait(0.5);  // the retry fails too: nothing more
    wait(5.0);
    EXPECT_EQ(net->placementsMade(), 5);
    ad->ShowInterstitial();  // the main menu with a failed interstitial: nothing shows, a new one is asked for
    wait(0.0);
    EXPECT_EQ(net->showing(), nullptr);
    EXPECT_EQ(net->placementsMade(), 6);
}

TEST_F(Ads, AnInterstitialWhoseShowOrLoadFailedIsAskedForAgainSoItsScreenShowsOneNextTime) {
    struct Case {
        const char* what;
        double fillRate, showFailureRate;
    } cases[] = {{"the show failed", 1.0, 1.0}, {"the load failed", 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdNetworkSettings s = net->settings();
        s.fillRate = c.fillRate;
        s.showFailureRate = c.showFailureRate;
        net->setSettings(s);
        AdMobile* ad = start();
        wait(0.5);
        for (int screen = 0; screen < 2; ++screen) {
            auto before = ad->interstitial;
            ad->ShowInterstitial();  // the main menu opens; nothing shows
            wait(0.0);
            EXPECT_EQ(net->showing(), nullptr);
            EXPECT_NE(ad->interstitial, before);  // asked for again
            wait(0.5);                            // and it fails the same way
        }
        // The network fills and shows again: the next opening of the menu shows one.
        s.fillRate = 1.0;
        s.showFailureRate = 0.0;
        net->setSettings(s);
        ad->ShowInterstitial();
        wait(0.5);
        ad->ShowInterstitial();
        wait(0.0);
        EXPECT_NE(net->showing(), nullptr);
        net->closeShown();
        wait(0.0);
        world.destroyNow(ad->object());
        AdMobile::_instance.reset();
    }
}

TEST_F(Ads, AReplacedComponentTakesItsBannerWithItAndALateEventFindsNobody) {
    AdMobile* first = start();
    world.destroy(first->object());  // a scene load replaces it while its loads are pending
    world.frame(0.0f);
    wait(0.5);  // its events arrive after it is gone
    EXPECT_EQ(net->bannersOnScreen(), 0);
    AdMobile* second = start();
    wait(0.5);
    EXPECT_EQ(AdMobile::_instance.get(), second);
    EXPECT_EQ(net->bannersOnScreen(), 1);
}
