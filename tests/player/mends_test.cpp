// The player's mends for the boss stages: the shield comes down, the view's pitch keeps to the
// scene's range, and a dead player is neither walked by the keys nor pushed by hazards.
#include "stage_fixture.h"

#include "physics/Physics.h"
#include "player/UIRYG.h"

using eng::Vec3;

namespace {

using MendsTest = StageFixture;

TEST_F(MendsTest, TheShieldComesDownAfterTheDefenceAndArenaStunsHurtAgain) {
    player->Guandi();
    player->Fangyu();
    EXPECT_TRUE(player->fangyuq->activeSelf());
    player->Shanghai(100);
    EXPECT_EQ(player->pd.curBlood, 1000);  // held by the shield
    steps(int(player->shieldTime / 0.02f) + 1);
    EXPECT_FALSE(player->fangyuq->activeSelf());
    player->Shanghai(100);
    EXPECT_LT(player->pd.curBlood, 1000);
}

TEST_F(MendsTest, TheViewPitchStaysWithinTheScenesRangeHoweverLongTheStickIsHeld) {
    ASSERT_LT(player->pitchMin, player->pitchMax);
    player->zyrotate = false;
    player->rspeed = 2.0f;
    struct Case {
        float dir;
        float limit;
    } cases[] = {{1.0f, player->pitchMax}, {-1.0f, player->pitchMin}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.dir);
        UIRYG::Move = true;
        UIRYG::dir = Vec3(c.dir, 0, 0);
        UIRYG::dist = 50.0f;
        steps(300);  // 2 x 50 x 6 s: far past any limit
        float pitch = player->zdd->localEuler().x;
        if (pitch > 180.0f) pitch -= 360.0f;
        EXPECT_NEAR(pitch, c.limit, 1e-3f);
        // The camera stays upright.
        EXPECT_GT(player->zdd->up().y, 0.0f);
    }
    UIRYG::Move = false;
    UIRYG::dir = Vec3(0.0f);
    UIRYG::dist = 0.0f;
}

TEST_F(MendsTest, ADeadPlayerIsNeitherWalkedByTheKeysNorPushedByHazards) {
    player->Shanghai(2000);
    ASSERT_EQ(player->pd.curBlood, 0);
    steps(5);
    const Vec3 at = player->object()->position();
    eng::keys::press(eng::Key::W);
    eng::keys::press(eng::Key::A);
    steps(25);
    eng::keys::releaseAll();
    EXPECT_NEAR(glm::length(player->object()->position() - at), 0.0f, 0.02f);
    // The knock-back hit and the push volume: still counted as hits, but no push.
    player->Shanghai();
    place(find("/PushVolume")->position());
    steps(10);
    EXPECT_NEAR(glm::length(player->rgbd->velocity() * Vec3(1, 0, 1)), 0.0f, 1e-3f);
    EXPECT_TRUE(defeatShown());
}

}  // namespace
