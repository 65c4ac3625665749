// What a hit shows in stage 1: the struck figure flashes, the amount rises over it and goes, the
// health bar keeps the lost part a moment and then lets it go; with the numbers turned off (a
// saved setting) no number shows and the flash still does. Each shot that lands sparks where it
// met, a heavy hit holds the game still a moment and shakes the camera, which ends at its rest.
#include "stage1_fixture.h"

#include <cmath>
#include <filesystem>
#include <random>

#include "effects/CameraShake.h"
#include "effects/DamageNumbers.h"
#include "effects/FillTrail.h"
#include "effects/HitFlash.h"
#include "effects/Hits.h"
#include "effects/Sparks.h"
#include "enemies/Bullets.h"
#include "gamestate/Settings.h"
#include "particles/Particles.h"
#include "player/FollowCamera.h"
#include "render/Camera.h"
#include "widgets/Layout.h"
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

// ---- sparks, the camera's shake, a hit's pause --------------------------------------------------

namespace {

using eng::Vec3;
using HitMomentTest = Stage1Fixture;

// The live sparks' middle, and how far the farthest is from it.
struct Burst {
    int live = 0;
    eng::Vec3 centre{0.0f};
    float spread = 0.0f;
};
Burst burstOf(eng::World& world) {
    Burst b;
    const eng::ParticleSystem* s = effects::sparkSystem(world);
    if (!s || s->liveCount() == 0) return b;
    b.live = s->liveCount();
    for (const eng::Particle& p : s->particles()) b.centre += s->worldPosition(p);
    b.centre /= float(b.live);
    for (const eng::Particle& p : s->particles()) b.spread = std::max(b.spread, glm::length(s->worldPosition(p) - b.centre));
    return b;
}

TEST_F(HitMomentTest, EachShotThatLandsSparksAtItsPointOfContactOnTheHitFrame) {
    BosHws* boss = enterArena();
    boss->Fytime = 1e6f;
    const Vec3 b = boss->object()->position();
    // The player's shot: 10 m in front of the boss, facing it (she walks along her own -Z).
    player->object()->setPosition(b + Vec3(0, 0, 10));
    player->object()->setRotation(eng::Quat(1, 0, 0, 0));
    steps(1);
    EXPECT_EQ(burstOf(session->world()).live, 0) << "sparks before any hit";
    atkkk* gun = find("/Player/Model")->getComponent<atkkk>();
    gun->Atk1();
    eng::SceneObject* shot = gun->g.get();
    ASSERT_NE(shot, nullptr);
    const int health = boss->CurBlood;
    for (int i = 0; i < 60 && boss->CurBlood == health; ++i) steps(1);
    ASSERT_LT(boss->CurBlood, health) << "the shot did not land";
    Burst hit = burstOf(session->world());
    EXPECT_EQ(hit.live, effects::kSparksPerHit);
    EXPECT_LT(glm::length(hit.centre - shot->position()), 0.4f) << "not where the shot stopped";
    EXPECT_LT(glm::length(hit.centre - b), 10.0f) << "not on the boss's side of the shot";
    EXPECT_LT(hit.spread, 0.6f) << "a burst, not a scatter";
    seconds(0.6f);
    EXPECT_EQ(burstOf(session->world()).live, 0) << "sparks outlive their quarter second";

    // A boss's shot on the player: at her hit volume, not under the muzzle it goes back to.
    player->object()->setPosition(b + Vec3(0, 0, 10));
    steps(1);
    boss->atk1();
    eng::SceneObject* bullet = boss->gemp.get();
    ASSERT_NE(bullet, nullptr);
    const int blood = player->pd.curBlood;
    for (int i = 0; i < 100 && player->pd.curBlood == blood; ++i) steps(1);
    ASSERT_LT(player->pd.curBlood, blood) << "the boss's shot did not land";
    hit = burstOf(session->world());
    EXPECT_EQ(hit.live, effects::kSparksPerHit);
    EXPECT_LT(glm::length(hit.centre - player->object()->position()), 1.2f) << "not at the player";
    EXPECT_GT(glm::length(hit.centre - bullet->position()), 5.0f) << "at the muzzle the bullet went back to";
}

TEST_F(HitMomentTest, AHeavyHitHoldsTheGameStillForItsPauseAndALightOneDoesNot) {
    struct Case {
        const char* what;
        std::int32_t amount;
        bool onPlayer;
        float pause;
    } cases[] = {{"a boss's shot on her", effects::kHeavyHit, true, effects::kPauseOnPlayer},
                 {"her shot on the boss", effects::kHeavyHit, false, effects::kPauseByPlayer},
                 {"a light knock", 20, true, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seconds(0.5f);
        effects::struck(c.onPlayer ? *player->object() : *find("/Boss"), c.amount, c.onPlayer);
        int still = 0;
        for (double before = eng::time::now(); still < 50; ++still) {
            steps(1);
            if (eng::time::now() > before) break;
        }
        EXPECT_EQ(still, int(std::ceil(c.pause / 0.02f - 1e-3f)));
    }
}

TEST_F(HitMomentTest, TheShakeMovesTheCameraAcrossItsViewAndLeavesItAtItsRest) {
    FollowCamera* follow = session->world().findComponent<FollowCamera>(false);
    ASSERT_NE(follow, nullptr);
    eng::SceneObject* cam = follow->object();
    CameraShake* shake = cam->getComponent<CameraShake>();
    ASSERT_NE(shake, nullptr) << "the game camera carries its shake";
    eng::SceneObject* rest = player->cam.get();
    steps(2);
    ASSERT_EQ(cam->position(), rest->position());
    player->Shanghai(effects::kHeavyHit);
    float most = 0.0f, along = 0.0f;
    for (int i = 0; i < 30; ++i) {
        steps(1);
        const Vec3 off = cam->position() - rest->position();
        most = std::max(most, glm::length(off));
        along = std::max(along, std::fabs(glm::dot(off, cam->forward())));
    }
    EXPECT_GT(most, 0.02f) << "no shake";
    EXPECT_LE(most, shake->reach + 1e-4f);
    EXPECT_LT(along, 1e-4f) << "the shake moved the camera along its view";
    EXPECT_FALSE(shake->shaking());
    EXPECT_EQ(cam->position(), rest->position()) << "the camera is left off its rest";
}

}  // namespace

namespace {

TEST_F(HitMomentTest, ADamageNumberNeverRisesIntoTheHudsTopBand) {
    DamageNumbers* numbers = DamageNumbers::shown.get();
    ASSERT_NE(numbers, nullptr);
    const eng::Camera* cam = eng::Camera::main(session->world());
    ASSERT_NE(cam, nullptr);
    const eng::SceneObject* eye = cam->object();
    const float top = eng::layout::rectOf(*numbers->object()).size.y - DamageNumbers::kTopBand;
    struct Case {
        const char* what;
        Vec3 at;
        bool clamped;
    } cases[] = {{"over a near boss's head, above the screen's top", eye->position() + eye->forward() * 4.0f + eye->up() * 3.0f, true},
                 {"on the heroine", player->object()->position(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        numbers->add(c.at, 100, false);
        eng::SceneObject* shown = nullptr;
        for (size_t i = 0; i < numbers->object()->childCount(); ++i)
            if (numbers->object()->child(i)->activeSelf()) shown = numbers->object()->child(i);
        ASSERT_NE(shown, nullptr);
        const float y = shown->getComponent<eng::LayoutRect>()->anchoredPosition.y;
        if (c.clamped) EXPECT_FLOAT_EQ(y, top);
        else EXPECT_LT(y, top);
        seconds(1.0f);
    }
}

}  // namespace
