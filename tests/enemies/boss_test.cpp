// The black warrior in stage 1: hits, phases from single-precision fractions, defences, death
// and the victory sequence, actions and facing, and its bullets' pool across scenes.
#include "stage1_fixture.h"

#include "enemies/Bullets.h"
#include "widgets/Image.h"

using eng::Vec3;
using S = BosB::BosState;

namespace {

using BossTest = Stage1Fixture;

TEST_F(BossTest, HitsLowerHealthAndSetThePhaseFromTheSinglePrecisionFraction) {
    BosHws* boss = enterArena();
    ASSERT_NE(boss, nullptr);
    ASSERT_EQ(BosB::_Bosb.get(), boss);
    boss->Fytime = 1e6f;  // no actions in between
    struct Case {
        int blood, hits, after;
        S phase;
        bool alive;
    } cases[] = {
        {1000, 3, 700, S::one, true},
        {1000, 4, 600, S::tow, true},    // exactly 0.6 in single precision (0.6000000238) is at most 0.6
        {1000, 5, 500, S::tow, true},
        {1000, 6, 400, S::tow, true},
        {1001, 4, 601, S::one, true},    // 0.6003996: above 0.6
        {500, 2, 300, S::tow, true},     // 0.6 again, from another maximum
        {1000, 8, 200, S::three, true},
        {400, 3, 100, S::tow, true},     // exactly a quarter is not below it
        {100, 1, 0, S::three, false},    // the first hit kills
        {1000, 10, 0, S::three, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blood << " after " << c.hits << " hits");
        boss->stopAllRoutines();
        UIManger::M->ShowBos();
        boss->Blood = boss->CurBlood = c.blood;
        boss->IsLift = true;
        boss->Jnstate = BosB::JnState::Qt;
        boss->Bosstate = S::one;
        for (int i = 0; i < c.hits; ++i) boss->Shanghai();
        EXPECT_EQ(boss->CurBlood, c.after);
        EXPECT_EQ(boss->Bosstate, c.phase);
        EXPECT_EQ(boss->IsLift, c.alive);
        EXPECT_EQ(boss->addblood, c.alive ? c.hits * 100 : 0);
        // The bar shows the fraction; 0 hides it.
        EXPECT_FLOAT_EQ(UIBos::_UIBos->bl->fillAmount, float(c.after) / float(c.blood));
        EXPECT_EQ(UIBos::_UIBos->object()->activeSelf(), c.alive);
        boss->addblood = 0;
    }
}

TEST_F(BossTest, DefencesNeedMoreThanOneHitSinceTheLastAndIgnoreHitsForTenSeconds) {
    BosHws* boss = enterArena();
    boss->Fytime = 1e6f;
    boss->timecurblood = 0.0f;
    boss->Shanghai();
    seconds(10.2f);  // one check: 100 is not above 100
    EXPECT_EQ(boss->Jnstate, BosB::JnState::Qt);
    EXPECT_EQ(boss->addblood, 100);  // kept for the next check
    EXPECT_EQ(logged("防御"), 0);
    boss->Shanghai();
    seconds(10.2f);
    EXPECT_EQ(boss->Jnstate, BosB::JnState::MF);
    EXPECT_EQ(logged("防御"), 1);
    EXPECT_EQ(logged("famgui200"), 1);
    EXPECT_EQ(boss->addblood, 0);
    EXPECT_TRUE(find("/Boss/Shield")->activeSelf());
    EXPECT_EQ(boss->animator->getInt("State"), 3);

    // Defending: hits change nothing, a second defence starts nothing.
    const float fill = UIBos::_UIBos->bl->fillAmount;
    boss->Shanghai();
    boss->Fangyu();
    EXPECT_EQ(boss->CurBlood, 800);
    EXPECT_EQ(boss->addblood, 0);
    EXPECT_FLOAT_EQ(UIBos::_UIBos->bl->fillAmount, fill);
    EXPECT_EQ(logged("防御"), 1);
    EXPECT_EQ(logged("shanghaili"), 1);
    seconds(10.1f);
    EXPECT_EQ(boss->Jnstate, BosB::JnState::Qt);
    EXPECT_FALSE(find("/Boss/Shield")->activeSelf());  // the shield hid itself after 10 s
    boss->Shanghai();
    EXPECT_EQ(boss->CurBlood, 700);
}

TEST_F(BossTest, DeathRunsTheVictorySequenceOnceAndEndsEveryAction) {
    BosHws* boss = enterArena();
    boss->Fytime = 0.5f;
    boss->CurBlood = 100;
    boss->Shanghai();
    EXPECT_FALSE(boss->IsLift);
    EXPECT_EQ(logged("黑武士dead"), 1);
    EXPECT_FALSE(player->camMove);  // the player's victory step
    steps(2);
    EXPECT_EQ(boss->animator->currentState(0), "Dead");
    seconds(1.9f);
    EXPECT_FALSE(UIManger::M->UIShengli->activeSelf());
    seconds(0.2f);
    EXPECT_TRUE(UIManger::M->UIShengli->activeSelf());
    // Dead is final: no more hits, actions or victory sequences.
    const int acted = logged("状态");
    boss->Shanghai();
    seconds(3.0f);
    EXPECT_EQ(logged("状态"), acted);
    EXPECT_EQ(logged("黑武士dead"), 1);
    EXPECT_EQ(boss->animator->getInt("State"), 4);
}

// Re-armed (the next run), a fallen or defending warrior fights from the start: nothing of the
// last fight is left, neither its victory panel still to come nor its shield.
TEST_F(BossTest, ARearmedWarriorFightsFromTheStartWithNothingOfTheLastFightLeft) {
    BosHws* boss = enterArena();
    boss->Fytime = 1e6f;
    for (bool fell : {true, false}) {
        SCOPED_TRACE(fell ? "fallen" : "defending");
        UIManger::M->UIShengli->setActive(false);
        boss->Bosstate = S::three;
        boss->CurBlood = fell ? 100 : 300;
        boss->addblood = 200;
        boss->Fangyu();  // defending: shield up, hits ignored for 10 s
        ASSERT_TRUE(find("/Boss/Shield")->activeSelf());
        if (fell) {
            boss->Jnstate = BosB::JnState::Qt;
            boss->Shanghai();
            ASSERT_FALSE(boss->IsLift);
        }
        steps(2);
        boss->rearm();
        EXPECT_TRUE(boss->IsLift);
        EXPECT_EQ(boss->CurBlood, boss->Blood);
        EXPECT_EQ(boss->Bosstate, S::one);
        EXPECT_EQ(boss->Jnstate, BosB::JnState::Qt);
        EXPECT_EQ(boss->addblood, 0);
        EXPECT_FALSE(find("/Boss/Shield")->activeSelf());
        EXPECT_TRUE(UIBos::_UIBos->object()->activeSelf());
        EXPECT_FLOAT_EQ(UIBos::_UIBos->bl->fillAmount, 1.0f);
        steps(2);
        EXPECT_EQ(boss->animator->currentState(0), "Idle");
        seconds(2.5f);
        EXPECT_FALSE(UIManger::M->UIShengli->activeSelf());  // the fallen one's victory never comes
        EXPECT_EQ(boss->Jnstate, BosB::JnState::Qt);
        boss->Shanghai();
        EXPECT_EQ(boss->CurBlood, boss->Blood - 100);  // hits count again at once
    }
}

TEST_F(BossTest, TheBossActsOnlyForAPlayerInRangeAndAliveButAlwaysFacesItsTarget) {
    BosHws* boss = enterArena();
    boss->Fytime = 0.5f;
    struct Case {
        float range;
        int health;
        bool acts;
    } cases[] = {{5.0f, 1000, false}, {60.0f, 0, false}, {60.0f, 1000, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << " " << c.health);
        boss->FxDistan = c.range;
        player->pd.curBlood = c.health;
        const int before = logged("状态Qt");
        // The player to one side: the boss turns to it at once each frame.
        player->object()->setPosition(boss->object()->position() + Vec3(8, 3, 8));
        steps(1);
        const Vec3 f = boss->object()->forward();
        EXPECT_NEAR(f.y, 0.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(f, glm::normalize(Vec3(1, 0, 1))), 1.0f, 1e-4f);
        seconds(1.2f);
        EXPECT_EQ(logged("状态Qt") > before, c.acts);
    }
}

TEST_F(BossTest, TheAttackClipFiresPooledBulletsThatComeBackUnderTheMuzzle) {
    BosHws* boss = enterArena();
    boss->Fytime = 1e6f;
    eng::SceneObject* muzzle = find("/Boss/Model/Muzzle");
    // Out of reach of the bullets: they retire by range.
    player->object()->setPosition(boss->object()->position() + Vec3(0, 30, 0));
    boss->XingDong();  // phase one: "State" 1, the attack clip
    steps(30);         // its event at 0.5 s fires atk1
    eng::SceneObject* first = boss->gemp.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->parent(), nullptr);  // detached while flying
    seconds(4.0f);                        // 40 units at 14 a second
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->parent(), muzzle);
    EXPECT_NEAR(glm::length(first->localPosition()), 0.0f, 1e-5f);
    ASSERT_EQ(BosHws::zdq.size(), 1u);
    EXPECT_EQ(BosHws::zdq.at(0).get(), first);
    // The clip's end returned "State" to idle through caa.
    EXPECT_EQ(boss->animator->getInt("State"), 0);
    EXPECT_GE(logged("待机444"), 1);
    boss->atk1();
    EXPECT_EQ(boss->gemp.get(), first);  // none made
    EXPECT_EQ(muzzle->childCount(), 0u);

    // A bullet that reaches the player hurts it by shanghail and goes home.
    seconds(4.0f);
    player->object()->setPosition(boss->object()->position() + Vec3(0, 0, 10));
    player->pd.curBlood = 1000;
    boss->atk1();
    seconds(1.5f);
    EXPECT_LT(player->pd.curBlood, 1000);
    EXPECT_GE(player->pd.curBlood, 900);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->parent(), muzzle);
}

// The black warrior's bullet flies through the player: its hit volume takes the hit, once, and the
// solid capsule is not on the bullets' layers at all (without the hit volume the bullet passes
// through the player and retires by range).
TEST_F(BossTest, ABossBulletHurtsThroughThePlayersHitVolumeOnceAndPassesItsSolidCapsule) {
    BosHws* boss = enterArena();
    boss->Fytime = 1e6f;
    EntryLog* hits = watchHits();
    ASSERT_NE(hits, nullptr);
    const int full = player->pd.blood;
    player->object()->setPosition(boss->object()->position() + Vec3(0, 0, 10));
    steps(1);
    boss->atk1();
    eng::SceneObject* shot = boss->gemp.get();
    ASSERT_NE(shot, nullptr);
    for (int i = 0; i < 100 && shot->activeSelf(); ++i) steps(1);
    EXPECT_FALSE(shot->activeSelf());
    EXPECT_FALSE(shot->getComponent<boszd>()->ccccc);  // by the hit, not by range
    EXPECT_EQ(player->pd.curBlood, full - 100);
    EXPECT_EQ(hits->tags, std::vector<std::string>{"bosszd"});
    ASSERT_EQ(BosHws::zdq.size(), 1u);
    EXPECT_EQ(BosHws::zdq.at(0).get(), shot);
    seconds(1.0f);
    EXPECT_EQ(player->pd.curBlood, full - 100);  // nothing more from the same shot

    find("/Player/Hitbox")->setActive(false);
    player->pd.curBlood = full;
    boss->atk1();
    EXPECT_EQ(boss->gemp.get(), shot);
    seconds(1.5f);  // well past the player
    EXPECT_TRUE(shot->activeSelf());
    seconds(2.0f);  // 40 units at 14 a second
    EXPECT_FALSE(shot->activeSelf());
    EXPECT_TRUE(shot->getComponent<boszd>()->ccccc);
    EXPECT_EQ(player->pd.curBlood, full);
}

TEST_F(BossTest, APoolEntryFromAnEarlierSceneIsNeverHandedOut) {
    BosHws* boss = enterArena();
    boss->Fytime = 1e6f;
    player->object()->setPosition(boss->object()->position() + Vec3(0, 30, 0));
    boss->atk1();
    eng::Ref<eng::SceneObject> old = boss->gemp;
    seconds(4.0f);
    ASSERT_EQ(BosHws::zdq.size(), 1u);
    // The player's pool too: a bullet fired and retired in this scene.
    player->object()->setPosition(Vec3(0, 1, -60));
    player->object()->setEuler(Vec3(0, 0, 0));
    find("/Player/Model")->getComponent<atkkk>()->Atk1();
    seconds(2.0f);
    ASSERT_EQ(player->jn.size(), 1u);

    std::string error;
    ASSERT_TRUE(session->scenes().loadScene("Stage1", &error)) << error;
    steps(2);
    EXPECT_FALSE(old);  // gone with its scene
    EXPECT_EQ(BosHws::zdq.size(), 1u);
    BosHws* again = enterArena();
    again->Fytime = 1e6f;
    again->atk1();
    ASSERT_TRUE(again->gemp);
    EXPECT_EQ(again->gemp->parent(), nullptr);  // a new bullet, detached from the new muzzle
    EXPECT_TRUE(again->gemp->activeSelf());
    EXPECT_TRUE(BosHws::zdq.empty());

    find("/Player/Model")->getComponent<atkkk>()->Atk1();
    auto* shot = find("/Player/Model")->getComponent<atkkk>()->g.get();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(shot->activeSelf());
    EXPECT_TRUE(player->jn.empty());
}

}  // namespace

namespace {

// Defending, the black warrior does nothing else: through the ten seconds no action (no "State"
// 1 or 2, no action line, no bullet), no turn towards a player who walks round it, no hit taken;
// its action timer keeps restarting. When the defence ends it acts by its phase and faces again.
TEST_F(BossTest, ADefendingBossDoesNothingElseUntilTheDefenceEnds) {
    struct Case {
        S phase;
        int state;
        const char* line;
    } cases[] = {{S::one, 1, nullptr}, {S::tow, 2, "gongji1"}, {S::three, 2, "gongji2"}};
    BosHws* boss = enterArena();
    ASSERT_NE(boss, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.phase));
        boss->stopAllRoutines();
        boss->Jnstate = BosB::JnState::Qt;
        boss->Bosstate = c.phase;
        boss->Blood = boss->CurBlood = 1000;
        boss->Fytime = 0.5f;
        boss->FxDistan = 1000.0f;
        boss->timeblood = 1e6f;  // no defence checks of its own
        player->pd.curBlood = player->pd.blood;
        player->ccc2 = 1 << 30;
        boss->Fangyu();
        ASSERT_EQ(boss->Jnstate, BosB::JnState::MF);
        const int acted = logged("状态"), lines = c.line ? logged(c.line) : 0;
        const eng::Quat facing = boss->object()->rotation();
        eng::SceneObject* fired = boss->gemp.get();
        const size_t pooled = BosHws::zdq.size();
        int restarts = 0;
        float last = boss->Curtime;
        for (int i = 0; i < 490; ++i) {  // 9.8 s
            const float a = 0.02f * float(i);
            player->object()->setPosition(boss->object()->position() + Vec3(8.0f * std::cos(a), 2, 8.0f * std::sin(a)));
            boss->Shanghai();
            steps(1);
            restarts += boss->Curtime < last;
            last = boss->Curtime;
            const int s = boss->animator->getInt("State");
            ASSERT_NE(s, 1) << i;
            ASSERT_NE(s, 2) << i;
        }
        EXPECT_EQ(boss->Jnstate, BosB::JnState::MF);
        EXPECT_EQ(logged("状态"), acted);
        if (c.line) {
            EXPECT_EQ(logged(c.line), lines);
        }
        EXPECT_GT(std::abs(glm::dot(boss->object()->rotation(), facing)), 1.0f - 1e-6f);
        EXPECT_EQ(boss->gemp.get(), fired);
        EXPECT_EQ(BosHws::zdq.size(), pooled);
        EXPECT_EQ(boss->CurBlood, 1000);
        EXPECT_GE(restarts, 15);  // the timer keeps its period: 9.8 s of 0.52-s periods
        // The defence ends at 10 s: within the next period it acts by its phase, and faces again.
        int state = -1;
        for (int i = 0; i < 60 && state != c.state; ++i) {
            steps(1);
            state = boss->animator->getInt("State");
        }
        EXPECT_EQ(boss->Jnstate, BosB::JnState::Qt);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(logged("状态Qt"), acted + 1);
        if (c.line) {
            EXPECT_EQ(logged(c.line), lines + 1);
        }
        const Vec3 to = player->object()->position() - boss->object()->position();
        EXPECT_NEAR(glm::dot(boss->object()->forward(), glm::normalize(Vec3(to.x, 0, to.z))), 1.0f, 1e-3f);
        seconds(2.0f);  // let the attack clip play out
    }
}

}  // namespace
