// The simulated ad network: events on its own thread in order, network time, the overlay, the
// pause, destroy, determinism and the settings file.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "adnet/SimulatedAdNetwork.h"
#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"
#include "widgets/Text.h"

using namespace eng;
using namespace eng::adnet;

namespace {

// The time state is global, so each test starts by resetting it; otherwise a time scale left by
// one test, such as the paused or halved one below, would reach the next.
struct Network : ::testing::Test {
    Network() {
        timeState() = TimeState{};
        log().setConsoleEnabled(false);
    }
    ~Network() override {
        while (world.rootCount()) world.destroyNow(world.rootAt(world.rootCount() - 1));
    }
    // `fill` is the share of loads that succeed, from 0 to 1, and `latency` is in seconds of
    // network time. Each ad shown runs for 2 seconds, which the countdown checks rely on.
    AdNetworkSettings settings(double fill, double latency = 0.5) {
        AdNetworkSettings s;
        s.fillRate = fill;
        s.loadLatency = latency;
        s.showSeconds = 2.0;
        return s;
    }
    // Records what a placement hears, and on which thread.
    struct Trace {
        std::mutex m;
        std::string seen;
        // Starts true and can only turn false, so a single event on the test's own thread is
        // enough to fail the check. With no events it stays true, so it means something only
        // beside a check of the recorded text.
        std::atomic<bool> offMainThread{true};
        // Taken where the Trace is built, so a Trace has to be created on the test's thread.
        std::thread::id main = std::this_thread::get_id();
        void add(const std::string& s) {
            if (std::this_thread::get_id() == main) offMainThread = false;
            std::lock_guard<std::mutex> lock(m);
            seen += s + " ";
        }
        std::string get() {
            // Events are added on the network's thread while the test reads, so the text is copied
            // out under the same lock.
            std::lock_guard<std::mutex> lock(m);
            return seen;
        }
    };
    // Subscribes only to events that both interstitial and rewarded placements have; the reward
    // event is added by the test that needs it.
    template <class P>
    void listen(P& p, Trace& t) {
        p.loaded.subscribe([&t](Placement&, const AdEventArgs&) { t.add("loaded"); });
        p.failedToLoad.subscribe([&t](Placement&, const AdFailedToLoadArgs&) { t.add("failed"); });
        p.opening.subscribe([&t](Placement&, const AdEventArgs&) { t.add("opening"); });
        p.closed.subscribe([&t](Placement&, const AdEventArgs&) { t.add("closed"); });
    }
    // Searches again on each call and gives nullptr while the overlay or the part is absent, so
    // tests assert on it before using it.
    SceneObject* overlayPart(const char* name) {
        SceneObject* root = world.find("Advertising");
        return root ? root->findChild(name) : nullptr;
    }
    World world;
};

}  // namespace

TEST_F(Network, LoadsFillAfterTheirLatencyInNetworkTimeOnTheNetworksThread) {
    SimulatedAdNetwork net(world, settings(1.0));
    auto ad = net.createInterstitial("unit-a");
    Trace t;
    listen(*ad, t);
    ad->loaded.subscribe([&t](Placement&, const AdEventArgs&) { t.add("loaded-second-subscriber"); });
    ad->load(AdRequestBuilder().addKeyword("game").build());
    EXPECT_EQ(ad->state(), PlacementState::Loading);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // wall time does not count
    net.advance(0.4);
    EXPECT_FALSE(ad->isLoaded());
    EXPECT_EQ(t.get(), "");
    // 0.4 + 0.1 reaches the latency of 0.5. The state and text are read straight after, so the
    // event must have been delivered by the time advance returns.
    net.advance(0.1);
    EXPECT_TRUE(ad->isLoaded());
    EXPECT_EQ(t.get(), "loaded loaded-second-subscriber ");
    EXPECT_TRUE(t.offMainThread);

    // With a fill rate of 0 the load has to fail, and the failure is also looked for once the
    // latency has passed.
    SimulatedAdNetwork none(world, settings(0.0));
    auto empty = none.createRewarded("unit-b");
    Trace u;
    listen(*empty, u);
    empty->load({});
    none.advance(0.5);
    EXPECT_EQ(empty->state(), PlacementState::Failed);
    EXPECT_EQ(u.get(), "failed ");
}

TEST_F(Network, AFullScreenAdCoversPausesCountsDownAndClosesByItselfOrByItsButton) {
    SimulatedAdNetwork net(world, settings(1.0, 0.0));
    net.setPauseOnBackground(true);
    auto ad = net.createRewarded("unit-r");
    Trace t;
    listen(*ad, t);
    ad->userEarnedReward.subscribe([&t](Placement&, const Reward&) { t.add("reward"); });
    ad->show();  // not loaded: nothing
    // Advancing by 0 adds no network time but lets whatever is already due happen; with a latency
    // of 0 that is enough to finish a load.
    net.advance(0.0);
    EXPECT_EQ(t.get(), "");
    ad->load({});
    net.advance(0.0);
    ASSERT_TRUE(ad->isLoaded());
    // A scale other than the usual 1 shows that closing the ad restores the earlier value instead
    // of simply writing 1.
    timeState().scale = 0.5f;
    ad->show();
    net.advance(0.0);
    EXPECT_EQ(net.showing(), ad);
    EXPECT_EQ(timeState().scale, 0.0f);
    ASSERT_NE(overlayPart("FullScreen"), nullptr);
    EXPECT_TRUE(overlayPart("FullScreen")->activeSelf());
    net.advance(0.6);
    // 2.0 - 0.6 leaves 1.4 seconds, and the countdown rounds up to "2".
    EXPECT_EQ(overlayPart("FullScreen")->findChild("Countdown")->getComponent<Text>()->text, "2");
    net.advance(1.4);  // 2 s in all: the countdown has run out
    net.advance(0.0);
    // The order matters: the reward is heard before the close.
    EXPECT_EQ(t.get(), "loaded opening reward closed ");
    EXPECT_EQ(net.showing(), nullptr);
    EXPECT_FALSE(overlayPart("FullScreen")->activeSelf());
    EXPECT_EQ(timeState().scale, 0.5f);
    EXPECT_FALSE(ad->isLoaded());  // shown once per load

    // Closed early by its button: no reward.
    ad->load({});
    net.advance(0.0);
    ad->show();
    net.advance(0.5);
    net.closeShown();
    net.advance(0.0);
    // The trace is never cleared, so the text holds both showings; the second was closed after 0.5
    // of its 2 seconds and has no "reward".
    EXPECT_EQ(t.get(), "loaded opening reward closed loaded opening closed ");
}

TEST_F(Network, DestroyDropsWhatIsDueAndTakesABannerOffTheScreen) {
    SimulatedAdNetwork net(world, settings(1.0));
    auto banner = net.createBanner("unit-b", BannerSize::AdaptiveFullWidth, ScreenPosition::Top);
    auto ad = net.createInterstitial("unit-i");
    Trace t;
    listen(*ad, t);
    banner->load({});
    ad->load({});
    // Destroyed while its load is still pending, so the advance past the latency must bring no
    // event from it.
    ad->destroy();
    net.advance(0.5);
    // Only the interstitial is listened to; the banner did load, as the next checks show.
    EXPECT_EQ(t.get(), "");
    EXPECT_EQ(ad->state(), PlacementState::Destroyed);
    // The banner appears once loaded, with no show call.
    EXPECT_EQ(net.bannersOnScreen(), 1);
    ASSERT_NE(overlayPart("Banner"), nullptr);
    EXPECT_TRUE(overlayPart("Banner")->activeSelf());
    banner->destroy();
    net.advance(0.0);
    EXPECT_EQ(net.bannersOnScreen(), 0);
    EXPECT_FALSE(overlayPart("Banner")->activeSelf());
}

TEST_F(Network, TheSameSeedFillsTheSameLoads) {
    // Each run builds a new network from the same settings, so only the seed can make two results
    // differ. The result is a string of 24 marks, '1' for a filled load and '0' for a failed one.
    auto run = [&](std::uint64_t seed) {
        AdNetworkSettings s = settings(0.5, 0.0);
        s.seed = seed;
        SimulatedAdNetwork net(world, s);
        std::string fills;
        for (int i = 0; i < 24; ++i) {
            auto ad = net.createInterstitial("u");
            ad->load({});
            net.advance(0.0);
            fills += ad->isLoaded() ? '1' : '0';
        }
        return fills;
    };
    const std::string a = run(7);
    EXPECT_EQ(a, run(7));
    // Both marks must occur; a network that ignored the fill rate and gave one constant answer
    // would otherwise pass the comparison above.
    EXPECT_NE(a.find('1'), std::string::npos);
    EXPECT_NE(a.find('0'), std::string::npos);
}

TEST(AdSettingsFile, ReadsEveryKeyAndRefusesAFaultyFileWhole) {
    AdSettings s;
    std::string error;
    // Asserted, not just expected, because the refusal cases below compare against the values
    // loaded here.
    ASSERT_TRUE(readAdSettings(R"({"ids": {"application": "app", "rewarded": "r"},
                                   "network": {"fillRate": 0.25, "seed": 9, "showSeconds": 3}})",
                               "ads.json", s, error))
        << error;
    EXPECT_EQ(s.ids.applicationId, "app");
    EXPECT_EQ(s.ids.rewardedUnit, "r");
    EXPECT_EQ(s.network.fillRate, 0.25);
    EXPECT_EQ(s.network.seed, 9u);
    // Each row pairs a faulty text with a part of the message it must produce. Characters are
    // counted from 1 in the decoded value: "ca-app-pub" is 10 long, so the line break after it is
    // character 11. Key names are case-sensitive, hence the refusal of "fillrate", and 1e400 is
    // beyond the range of a double, so parsing itself fails.
    const struct {
        const char* text;
        const char* says;
    } bad[] = {
        {"{\"ids\": {\"banner\": 5}}", "\"ids.banner\" must be a non-empty string"},
        {"{\"ids\": {\"banner\": \"\"}}", "\"ids.banner\" must be a non-empty string"},
        {"{\"ids\": {\"banner\": \"ca-app-pub\\nx\"}}", "\"ids.banner\" holds a control character (a line break) at character 11"},
        {"{\"ids\": {\"rewarded\": \"a\\tb\"}}", "\"ids.rewarded\" holds a control character (byte 9) at character 2"},
        {"{\"network\": {\"fillRate\": 1.5}}", "\"network.fillRate\" is 1.5, outside 0 to 1"},
        {"{\"network\": {\"loadLatency\": -1}}", "outside 0 to 3600 seconds"},
        {"{\"network\": {\"seed\": -3}}", "\"network.seed\" must be a whole number"},
        {"{\"network\": {\"fillrate\": 0.5}}", "\"network.fillrate\" is not a setting"},
        {"{\"extra\": 1}", "\"extra\" is not a setting"},
        {"{\"ids\": [1]}", "\"ids\" must be an object"},
        {"{\"ids\": {\"banner\": \"b\"", "not valid JSON"},
        {"[]", "must be an object"},
        {"{\"network\": {\"loadLatency\": 1e400}}", "not valid JSON: number overflow parsing '1e400'"},
    };
    for (const auto& c : bad) {
        // The same settings object goes through every case, so a refused file that changed either
        // compared value would show up against this copy.
        AdSettings before = s;
        error.clear();
        EXPECT_FALSE(readAdSettings(c.text, "ads.json", s, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the message begins with the file name.
        EXPECT_EQ(error.rfind("ads.json", 0), 0u) << error;
        EXPECT_EQ(s.ids.applicationId, before.ids.applicationId);
        EXPECT_EQ(s.network.fillRate, before.network.fillRate);
    }
}
