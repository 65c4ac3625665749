// The contact volumes of the test stage acting on the player's body.
#include "stage_fixture.h"

#include "physics/Physics.h"
#include "player/Jingzi.h"
#include "player/TigerThre.h"
#include "player/zuoqi.h"

using eng::Vec3;

namespace {

using VolumesTest = StageFixture;

TEST_F(VolumesTest, TheCheckpointHazardSetsItsRevivalPointEvenWhenEmpty) {
    find("/Mirror")->getComponent<Jingzi>()->fuhuo.reset();
    player->fuhuo = find("/Checkpoints/CP1");
    place({10, 0.9f, -20});
    steps(3);
    EXPECT_EQ(player->pd.curBlood, 800);
    EXPECT_TRUE(player->camMove);  // plain damage: no lock
    EXPECT_FALSE(player->fuhuo);
}

TEST_F(VolumesTest, TheSolidDamageBodyKnowsThePlayerByNameOnly) {
    // Named otherwise but tagged "Player": ignored.
    player->object()->setName("Hero");
    place({6, 0.9f, -9.2f});
    steps(20);
    EXPECT_EQ(player->pd.curBlood, 1000);
    player->object()->setName("Player");
    place({0, 0.9f, -5});
    steps(3);
    place({6, 0.9f, -9.2f});
    steps(5);
    EXPECT_EQ(player->pd.curBlood, 800);
    EXPECT_EQ(player->fuhuo.get(), find("/Checkpoints/CP1"));
}

TEST_F(VolumesTest, LotusFlowersVanishOnAnyTouchButOnlyThePlayerGetsThem) {
    // A loose ball rolls into the first lotus.
    eng::SceneObject* ball = session->world().createObject("Ball");
    ball->setPosition({-10, 3, -2});
    ball->addComponent<eng::Collider>()->shape = eng::ShapeKind::Sphere;
    ball->addComponent<eng::Body>();
    steps(60);
    EXPECT_FALSE(find("/Lotuses/Lotus0")->activeSelf());
    EXPECT_EQ(Player::pk.used(), 0);
    EXPECT_EQ(find("/Lotuses/Lotus1")->layer(), 9);
    EXPECT_EQ(find("/Lotuses/Lotus1")->tag(), "hua");
    // With a full backpack the player's lotus vanishes too, and nothing changes.
    for (int i = 0; i < 32; ++i) Player::pk.Add("stone" + std::to_string(i), 1, "");
    place({-10, 0.9f, -4});
    steps(3);
    EXPECT_FALSE(find("/Lotuses/Lotus1")->activeSelf());
    EXPECT_FALSE(Player::pk.aad);
}

TEST_F(VolumesTest, PlatformsCarryThePlayerAndLeavingDetachesToTheRoot) {
    eng::SceneObject* rig = find("/PlatformRig");
    eng::SceneObject* holder = session->world().createObject("Holder");
    player->object()->setParent(holder);
    place(rig->position() + Vec3(0, 1.5f, 0));
    steps(20);
    ASSERT_EQ(player->object()->parent(), rig);  // on the deck: a child of the deck's parent
    const Vec3 offset = player->object()->position() - rig->position();
    steps(50);  // the rig glides: the player goes with it
    EXPECT_NEAR(glm::length(player->object()->position() - rig->position() - offset), 0.0f, 0.05f);
    place({0, 0.9f, 5});  // off the deck
    steps(5);
    EXPECT_EQ(player->object()->parent(), nullptr);
}

TEST_F(VolumesTest, AOneShotSwitchReactsOnceAndASecondMountReplacesTheFirst) {
    eng::SceneObject* once = session->world().createObject("Once");
    once->setPosition({20, 1, 5});
    auto* c = once->addComponent<eng::Collider>();
    c->trigger = true;
    c->size = Vec3(2.0f);
    once->addComponent<TigerThre>();
    place({20, 0.9f, 5});
    steps(3);
    EXPECT_FALSE(c->enabled());

    eng::SceneObject* first = find("/Horse");
    ASSERT_EQ(player->zuoqi.size(), 1u);
    EXPECT_EQ(player->zuoqi[0].get(), first);
    eng::SceneObject* second = session->world().createObject("Camel");
    second->addComponent<zuoqi>();
    steps(1);
    EXPECT_FALSE(first->activeSelf());
    ASSERT_EQ(player->zuoqi.size(), 1u);
    EXPECT_EQ(player->zuoqi[0].get(), second);
}

}  // namespace
