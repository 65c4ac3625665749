// The player in the test stage: damage, death and revival, the stun timing, regeneration, the
// movement animation, the victory walk, the single instance and the follow camera.
#include "stage_fixture.h"

#include "physics/Physics.h"
#include "player/FollowCamera.h"
#include "player/PlayerDate.h"
#include "render/Camera.h"

using eng::Vec3;

namespace {

using PlayerTest = StageFixture;

TEST_F(PlayerTest, DamageEntriesKeepHealthAtOrAboveZeroAndOnlyTheStunRespectsTheArenaShield) {
    enum Entry { Stun, Knock, Plain };
    struct Case {
        Entry entry;
        int health, amount;
        bool shield, arena;
        int after;
        bool locked;
    } cases[] = {
        {Stun, 100, 100, false, false, 0, true},     // equal to the health: kills
        {Stun, 500, 100, false, false, 400, true},
        {Stun, 500, 100, true, false, 400, true},    // shield outside the arena: still hurts
        {Stun, 500, 100, true, true, 500, false},    // shield in the arena: nothing at all
        {Knock, 21, 20, true, true, 1, false},       // through the shield, no lock
        {Knock, 20, 20, false, false, 0, true},      // lethal: dead, so locked
        {Plain, 300, 200, true, true, 100, false},
        {Plain, 150, 200, false, false, 0, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " at " << c.health);
        player->Fuhuox();
        UIManger::M->UIZhongShang->setActive(false);
        player->pd.curBlood = c.health;
        UIManger::M->sm->uihead->Set(player->healthFraction());
        player->fangyuq->setActive(c.shield);
        player->guandi = c.arena;
        if (c.entry == Stun) player->Shanghai(c.amount);
        else if (c.entry == Knock) player->Shanghai();
        else player->Shanghai(c.amount, eng::Ref<eng::SceneObject>());
        EXPECT_EQ(player->pd.curBlood, c.after);
        EXPECT_EQ(player->camMove, !c.locked);
        EXPECT_EQ(defeatShown(), c.after == 0);
        if (c.after == 0) {
            steps(1);
            EXPECT_EQ(state(), 7);
        }
        // The health bar follows every change.
        EXPECT_FLOAT_EQ(UIManger::M->sm->uihead->im->fillAmount, float(player->pd.curBlood) / 1000.0f);
        player->cancelCalls();
    }
}

TEST_F(PlayerTest, TwoStunsHalfASecondApartUnlockOneSecondAfterTheFirst) {
    player->Shanghai(10);
    steps(25);  // 0.5 s
    player->Shanghai(10);
    steps(24);
    EXPECT_FALSE(player->camMove);
    steps(2);  // just past 1 s after the first hit
    EXPECT_TRUE(player->camMove);
}

TEST_F(PlayerTest, AHitOnTheDeadOpensTheDefeatPanelAgainAndRevivalsRestore) {
    player->Shanghai(2000);
    UIManger::M->UIZhongShang->setActive(false);
    player->amt->setInt("State", 0);
    player->Shanghai();
    EXPECT_EQ(player->pd.curBlood, 0);
    EXPECT_TRUE(defeatShown());
    EXPECT_EQ(state(), 7);
    steps(100);  // no regeneration at 0, and the pending unlocks find no health
    EXPECT_EQ(player->pd.curBlood, 0);
    EXPECT_FALSE(player->camMove);

    // In place, without a revival point: where it died; each call counts.
    const Vec3 died = player->object()->position();
    player->fuhuo.reset();
    player->Fuhuo();
    player->Shanghai(2000);
    player->Fuhuo();
    EXPECT_EQ(player->countdead, 2);
    EXPECT_EQ(player->pd.curBlood, 1000);
    EXPECT_TRUE(player->camMove);
    EXPECT_NEAR(glm::length(player->object()->position() - died), 0.0f, 1e-4f);
    steps(1);
    EXPECT_EQ(state(), 0);

    // In the arena, revival in place keeps arena mode; at the start it leaves it.
    player->Guandi();
    player->Shanghai(2000);
    player->Fuhuo();
    EXPECT_TRUE(player->guandi);
    EXPECT_FALSE(player->rgbd->gravity);
    player->Shanghai(2000);
    player->Fuhuoyd();
    EXPECT_FALSE(player->guandi);
    EXPECT_TRUE(player->rgbd->gravity);
    EXPECT_NEAR(glm::length(player->object()->position() - find("/SpainPos/Start")->position()), 0.0f, 1e-4f);
}

TEST_F(PlayerTest, RegenerationRunsOnlyStrictlyBetweenZeroAndTheMaximum) {
    struct Case {
        int health, after11Steps;
    } cases[] = {{1000, 1000}, {0, 0}, {1, 2}, {999, 1000}};
    for (auto& c : cases) {
        player->ccc = 0;
        player->pd.curBlood = c.health;
        steps(11);
        EXPECT_EQ(player->pd.curBlood, c.after11Steps) << c.health;
    }
}

TEST_F(PlayerTest, TheMovementJoystickSelectsStateInTheDocumentedOrder) {
    struct Case {
        Vec3 dir;
        int state;
    } cases[] = {{{0, 0, -1}, 1}, {{0, 0, 1}, 4}, {{-1, 0, 0}, 3}, {{1, 0, 0}, 2},
                 {{0.7f, 0, -0.7f}, 2}, {{-0.4f, 0, 0.9f}, 4}, {{0, 0, 0}, 4}};
    UIYG::Move = true;
    for (auto& c : cases) {
        UIYG::dir = c.dir;
        steps(1);
        EXPECT_EQ(state(), c.state) << c.dir.x << ", " << c.dir.z;
        EXPECT_EQ(player->tc2, c.state);
    }
    // Locked movement: neither moves nor writes.
    player->camMove = false;
    UIYG::dir = Vec3(0, 0, -1);
    const Vec3 at = player->object()->position();
    steps(5);
    EXPECT_EQ(state(), 4);
    EXPECT_NEAR(at.z, player->object()->position().z, 1e-4f);
    UIYG::Move = false;
    UIYG::dir = Vec3(0.0f);
}

TEST_F(PlayerTest, TheVictoryWalkEndsAfterTenSecondsWhenTheBossIsNeverReached) {
    // The walk closes in by about 2% of the way a step: from this far it is still more than
    // 2 units off after 10 s.
    find("/SpainPos/BossPos")->setPosition({0, 3, -100000});
    player->shengli();
    EXPECT_FALSE(player->camMove);
    EXPECT_FLOAT_EQ(player->speed, 9.0f);
    steps(490);
    EXPECT_TRUE(player->moving);
    steps(20);
    EXPECT_FALSE(player->moving);
    EXPECT_TRUE(UIManger::M->bcz->activeSelf());
    EXPECT_TRUE(player->camRen->object()->activeSelf());
    EXPECT_FALSE(find("/GameCamera")->activeSelf());
    EXPECT_EQ(player->anim->currentState(0), "p2 0");
    // chushi brings the follow camera back.
    player->chushi();
    EXPECT_TRUE(find("/GameCamera")->activeSelf());
    EXPECT_FLOAT_EQ(find("/GameCamera")->getComponent<eng::Camera>()->farClip, 400.0f);
}

TEST_F(PlayerTest, TheFollowCameraSitsExactlyOnTheAnchorAfterEveryFrame) {
    player->speed = 40.0f;
    eng::keys::press(eng::Key::W);
    for (int i = 0; i < 20; ++i) {
        steps(1);
        EXPECT_NEAR(glm::length(find("/GameCamera")->position() - player->cam->position()), 0.0f, 1e-5f);
    }
    eng::keys::release(eng::Key::W);
    EXPECT_EQ(player->mCamera.get(), find("/GameCamera")->getComponent<eng::Camera>());
}

TEST_F(PlayerTest, SideKeysGoTheWayTheMovementJoystickPushedThatWayGoes) {
    struct Case {
        eng::Key key;
        float stickX;  // the thumb pushed left (-1) or right (+1)
    };
    const Case cases[] = {{eng::Key::A, -1.0f}, {eng::Key::D, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(eng::keys::name(c.key));
        const eng::Vec3 right = player->object()->right();
        eng::Vec3 start = player->object()->position();
        eng::keys::press(c.key);
        steps(25);
        eng::keys::release(c.key);
        const float byKey = glm::dot(player->object()->position() - start, right);
        start = player->object()->position();
        UIYG::Move = true;
        UIYG::dir = eng::Vec3(-c.stickX, 0, 0);  // as the joystick publishes a sideways push
        steps(25);
        UIYG::Move = false;
        UIYG::dir = eng::Vec3(0);
        const float byStick = glm::dot(player->object()->position() - start, right);
        EXPECT_GT(std::abs(byKey), 1.0f);
        EXPECT_GT(byKey * byStick, 0.0f);
    }
}

// The hit volume is a trigger part of the player's body on a layer of its own that touches only
// the enemy bullets' layer: the stage's volumes (on the other layers) meet the solid capsule alone,
// once, and the volume goes where the player goes.
TEST_F(PlayerTest, TheHitVolumeTouchesOnlyEnemyBulletsAndGoesWithThePlayer) {
    eng::SceneObject* hit = find("/Player/Hitbox");
    ASSERT_NE(hit, nullptr);
    auto* c = hit->getComponent<eng::Collider>();
    ASSERT_EQ(player->hitVolume.get(), c);
    EXPECT_TRUE(c->trigger);
    EXPECT_EQ(hit->tag(), "Player");
    const eng::Layers& layers = session->world().layers();
    const int own = layers.indexOf("playerHit"), bullets = layers.indexOf("enemyBullets");
    ASSERT_EQ(hit->layer(), own);
    for (int l = 0; l < 32; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(session->physics().layersTouch(own, l), l == bullets);
    }
    EXPECT_FALSE(session->physics().layersTouch(bullets, layers.indexOf("bullets")));  // the player's
    place({3, 0.9f, 4});
    steps(2);
    EXPECT_NEAR(glm::length(hit->position() - player->object()->position()), 0.0f, 1e-4f);
}

TEST_F(PlayerTest, ASecondPlayerSwitchesItselfOffAndNeverTakesOver) {
    std::string error;
    ASSERT_TRUE(session->scenes().loadScene("TestStage", &error)) << error;
    steps(2);
    EXPECT_EQ(Player::_Player.get(), player);
    auto all = session->world().findWithTag("Player");  // players and their hit volumes
    int live = 0;
    for (auto* o : all) live += o->activeInHierarchy() && o->getComponent<Player>();
    EXPECT_EQ(live, 1);
    // The surviving player stands on the new stage's start point.
    EXPECT_NEAR(player->object()->position().z, 0.0f, 0.01f);
}

TEST(PlayerDateTest, CurBloodTellsBeforeStoringAndTheGenericRecordAfter) {
    PlayerDate d;
    d.setCurBlood(500);  // no handler: just stored
    EXPECT_EQ(d.curBlood, 500);
    int seen = 0, fieldThen = 0;
    const int id = d.eventChangeBlood.add([&](int v) {
        seen = v;
        fieldThen = d.curBlood;
    });
    d.setCurBlood(300);
    EXPECT_EQ(seen, 300);
    EXPECT_EQ(fieldThen, 500);
    EXPECT_EQ(d.curBlood, 300);
    seen = 0;
    d.curBlood = 100;  // the field itself raises nothing
    EXPECT_EQ(seen, 0);
    d.eventChangeBlood.remove(id);
    d.setCurBlood(50);
    EXPECT_EQ(seen, 0);

    PlayerDatea<int, int, int, int> g;
    int gSeen = 0, gField = 0;
    g.curBloodChange.add([&](int v) {
        gSeen = v;
        gField = g.curBlood;
    });
    g.setCurBlood(70);
    EXPECT_EQ(gSeen, 70);
    EXPECT_EQ(gField, 70);
}

}  // namespace

// With gravity off in the arena, a knock-back or a push off the boss dies away instead of
// carrying the player off the stage for good; leaving the arena gives the body its own drag back.
TEST_F(PlayerTest, APushInTheArenaDiesAwayAndLeavingRestoresTheBodysDrag) {
    const float ownDrag = player->rgbd->drag;
    player->Guandi();
    steps(2);
    player->rgbd->setVelocity(Vec3(0, 1.0f, 2.0f));  // what a push off the boss leaves
    steps(1);
    const Vec3 from = player->object()->position();
    steps(150);  // three seconds
    EXPECT_LT(glm::length(player->rgbd->velocity()), 0.05f);
    EXPECT_LT(glm::length(player->object()->position() - from), 2.0f);  // undamped: 6.7 units
    player->chushi();
    EXPECT_EQ(player->rgbd->drag, ownDrag);
    player->chushi();  // twice: still its own
    EXPECT_EQ(player->rgbd->drag, ownDrag);
}

namespace {

// The knock-back hit pushes along the player's own +Z, the way the key S walks her, whichever way
// she faces, and always as hard; it leaves her turn as it was.
TEST_F(PlayerTest, TheKnockBackPushesAlongThePlayersOwnPlusZWhicheverWaySheFaces) {
    player->ccc2 = 1 << 30;
    float speed = -1.0f;
    for (float yaw : {0.0f, 90.0f, 180.0f, -135.0f, 33.0f}) {
        SCOPED_TRACE(yaw);
        place({0, 1, -2});
        steps(20);  // standing
        player->object()->setRotation(eng::fromEuler(Vec3(0, yaw, 0)));
        player->rgbd->setVelocity(Vec3(0.0f));
        player->pd.curBlood = player->pd.blood;
        const Vec3 own = player->object()->rotation() * Vec3(0, 0, 1);
        player->Shanghai();
        steps(1);
        const Vec3 v = player->rgbd->velocity() * Vec3(1, 0, 1);
        ASSERT_GT(glm::length(v), 1e-3f);
        EXPECT_GT(glm::dot(glm::normalize(v), own), 0.999f);
        if (speed < 0.0f) speed = glm::length(v);
        EXPECT_NEAR(glm::length(v), speed, 1e-3f * speed);
        EXPECT_GT(std::abs(glm::dot(player->object()->rotation(), eng::fromEuler(Vec3(0, yaw, 0)))), 1.0f - 1e-5f);
        EXPECT_EQ(player->pd.curBlood, player->pd.blood - 20);
        // The key S walks the same way.
        player->rgbd->setVelocity(Vec3(0.0f));
        const Vec3 from = player->object()->position();
        eng::keys::press(eng::Key::S);
        steps(10);
        eng::keys::release(eng::Key::S);
        const Vec3 walked = (player->object()->position() - from) * Vec3(1, 0, 1);
        ASSERT_GT(glm::length(walked), 0.1f);
        EXPECT_GT(glm::dot(glm::normalize(walked), own), 0.99f);
    }
}

}  // namespace
