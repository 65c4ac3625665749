// What a hit shows in stage 1: the struck figure flashes, the amount rises over it and goes, the
// health bar keeps the lost part a moment and then lets it go; with the numbers turned off (a
// saved setting) no number shows and the flash still does.
#include "stage1_fixture.h"

#include <filesystem>
#include <random>

#include "effects/DamageNumbers.h"
#include "effects/FillTrail.h"
#include "effects/HitFlash.h"
#include "gamestate/Settings.h"
#include "store/Store.h"

namespace {

// Stage 1 with a store, for the saved setting.
struct HitFeedbackTest : Stage1Fixture {
    HitFeedbackTest() {
        std::filesystem::create_directories(dir);
        store = std::make_unique<eng::Store>((dir / "store.db").string());
        session->useStore(store.get());
    }
    ~HitFeedbackTest() override {
        session->useStore(nullptr);
        store.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("hit-feedback-" + std::to_string(std::random_device{}()));
    std::unique_ptr<eng::Store> store;
};

TEST_F(HitFeedbackTest, AHitFlashesShowsItsAmountAndTheBarKeepsTheLostPartAMoment) {
    DamageNumbers* numbers = DamageNumbers::shown.get();
    ASSERT_NE(numbers, nullptr);
    ASSERT_TRUE(numbers->on());
    eng::SceneObject* bar = find("/StageUI/HUD/Head/Lost");  // the UI root of a stage opened alone
    ASSERT_NE(bar, nullptr);
    FillTrail* lost = bar->getComponent<FillTrail>();
    ASSERT_NE(lost, nullptr);
    const float before = lost->follow->getFill();

    player->Shanghai(30);
    steps(1);
    auto* flash = player->object()->getComponent<HitFlash>();
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->flashing());
    EXPECT_EQ(numbers->showing(), 1);
    EXPECT_EQ(numbers->newest(), "30");
    EXPECT_TRUE(lost->trailing());
    EXPECT_FLOAT_EQ(lost->shown(), before) << "the lost part starts where the bar was";
    EXPECT_LT(lost->follow->getFill(), before);

    // A second hit in the hold: one lost stretch from the first hit's start.
    steps(5);
    player->Shanghai(20);
    steps(1);
    EXPECT_EQ(numbers->showing(), 2);
    EXPECT_FLOAT_EQ(lost->shown(), before);

    seconds(1.2f);
    EXPECT_FALSE(flash->flashing());
    EXPECT_EQ(numbers->showing(), 0);
    EXPECT_FALSE(lost->trailing());
    EXPECT_FLOAT_EQ(lost->shown(), lost->follow->getFill());

    // Off: saved, and hits show no number (the flash still shows).
    numbers->toggle();
    EXPECT_FALSE(numbers->on());
    std::int32_t saved = 1;
    EXPECT_TRUE(settings::read(&session->world(), DamageNumbers::kSetting, saved));
    EXPECT_EQ(saved, 0);
    player->Shanghai(10);
    steps(1);
    EXPECT_EQ(numbers->showing(), 0);
    EXPECT_TRUE(flash->flashing());
    numbers->toggle();
    EXPECT_TRUE(numbers->on());
}

}  // namespace
