// Aim help: off, the player's shot flies along her heading; on, towards the nearest boss or weak
// point inside the cone in front of her, and along her heading for anything outside it. The
// setting survives a restart of the game, and the first arena entry shows its hint once.
#include "stage1_fixture.h"

#include <filesystem>
#include <random>

#include "enemies/Bullets.h"
#include "gamestate/Settings.h"
#include "player/AimHelp.h"
#include "store/Store.h"

namespace {

using eng::Vec3;

// The player's heading is -Z; a yaw of `degrees` about +Y turns it.
Vec3 turned(float degrees) {
    const float r = glm::radians(degrees);
    return Vec3(-std::sin(r), 0.0f, -std::cos(r));
}

TEST(AimDirection, TheNearestTargetInsideTheConeAndInRangeElseTheHeading) {
    const Vec3 her(0.0f, 1.0f, 0.0f);
    const Vec3 heading(0.0f, 0.0f, -1.0f);
    const Vec3 boss = her + turned(20.0f) * 15.0f;
    const Vec3 nearer = her + turned(-10.0f) * 8.0f;
    const Vec3 edge = her + turned(30.0f) * 10.0f;
    struct Case {
        const char* what;
        std::vector<Vec3> targets;
        Vec3 want;  // the direction (normalised)
    } cases[] = {
        {"nothing to aim at", {}, heading},
        {"a boss 20 degrees off", {boss}, glm::normalize(boss - her)},
        {"a boss on the cone's edge", {edge}, glm::normalize(edge - her)},
        {"a boss 40 degrees off", {her + turned(40.0f) * 15.0f}, heading},
        {"a boss behind her", {her - heading * 10.0f}, heading},
        {"a boss out of range", {her + heading * 61.0f}, heading},
        {"a boss above her, in the cone", {her + Vec3(0, 5, -12)}, glm::normalize(Vec3(0, 5, -12))},
        {"the nearer of two in the cone", {boss, nearer}, glm::normalize(nearer - her)},
        {"the one in the cone, not a nearer one outside it", {boss, her + turned(90.0f) * 3.0f}, glm::normalize(boss - her)},
        {"a target on her own point", {her}, heading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 got = aim::direction(her, heading * 2.0f, c.targets, 30.0f, 60.0f);
        EXPECT_NEAR(glm::length(got), 1.0f, 1e-5f);
        EXPECT_GT(glm::dot(got, c.want), 0.99999f) << got.x << " " << got.y << " " << got.z;
    }
}

// Stage 1 on a store of its own, which a restart opens again.
struct AimHelpTest : Stage1Fixture {
    AimHelpTest() {
        std::filesystem::create_directories(dir);
        restart();
    }
    ~AimHelpTest() override {
        session.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }
    /// The game closed and started again on the same store file.
    void restart() {
        session.reset();
        store.reset();
        BosHws::zdq.clear();
        store = std::make_unique<eng::Store>((dir / "store.db").string());
        session = std::make_unique<eng::Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        session->useStore(store.get());
        std::string error;
        ASSERT_TRUE(session->start("Stage1", &error)) << error;
        steps(10);
        player = Player::_Player.get();
        ASSERT_NE(player, nullptr);
        help = AimHelp::shown.get();
        ASSERT_NE(help, nullptr);
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("aim-help-" + std::to_string(std::random_device{}()));
    std::unique_ptr<eng::Store> store;
    AimHelp* help = nullptr;
};

TEST_F(AimHelpTest, OffTheShotFliesAlongHerHeadingOnTowardsTheBossInTheCone) {
    BosHws* boss = enterArena();
    boss->Fytime = 1e6f;
    const Vec3 b = boss->object()->position();
    atkkk* gun = find("/Player/Model")->getComponent<atkkk>();
    ASSERT_NE(gun, nullptr);
    EXPECT_FALSE(help->on()) << "aim help is off by default";
    struct Case {
        float yaw;        // her heading off the way to the boss, degrees
        bool on;
        bool towardBoss;  // else along her heading
    } cases[] = {{20.0f, false, false}, {20.0f, true, true}, {-25.0f, true, true}, {45.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << (c.on ? " on" : " off"));
        if (help->on() != c.on) help->toggle();
        player->object()->setPosition(b + Vec3(0, 0, 12));
        player->object()->setEuler(Vec3(0, c.yaw, 0));
        steps(1);
        const Vec3 heading = -player->object()->forward();
        gun->Atk1();
        eng::SceneObject* shot = gun->g.get();
        ASSERT_NE(shot, nullptr);
        const Vec3 flies = shot->forward();
        const Vec3 want = c.towardBoss ? glm::normalize(b - shot->getComponent<zdd>()->yspos) : heading;
        EXPECT_GT(glm::dot(flies, want), 0.9999f);
        // Aimed, it lands; along a heading 20 degrees off, it passes the boss by.
        const int health = boss->CurBlood;
        seconds(1.5f);
        EXPECT_EQ(boss->CurBlood < health, c.towardBoss);
    }
}

TEST_F(AimHelpTest, TheSettingSurvivesARestart) {
    help->toggle();
    ASSERT_TRUE(help->on());
    std::int32_t saved = 0;
    EXPECT_TRUE(settings::read(&session->world(), AimHelp::kSetting, saved));
    EXPECT_EQ(saved, 1);
    restart();
    EXPECT_TRUE(help->on());
    help->toggle();
    restart();
    EXPECT_FALSE(help->on());
}

TEST_F(AimHelpTest, TheFirstArenaEntryShowsTheHintOnceAndNeverAgain) {
    eng::SceneObject* hint = help->hint.get();
    ASSERT_NE(hint, nullptr) << "the hint's HUD text";
    EXPECT_FALSE(hint->activeSelf());
    enterArena();
    steps(1);
    EXPECT_TRUE(help->hinting());
    EXPECT_TRUE(hint->activeInHierarchy());
    seconds(help->hintSeconds + 0.1f);
    EXPECT_FALSE(hint->activeSelf()) << "the hint stays up";
    // Out and in again, then after a restart: it has shown.
    player->chushi();
    steps(2);
    player->Guandi();
    steps(2);
    EXPECT_FALSE(hint->activeSelf());
    restart();
    enterArena();
    steps(2);
    EXPECT_FALSE(help->hint->activeSelf()) << "the hint shows on every start";
}

}  // namespace
