// The skill boss in stage 2: bullet hits in phase one and weak-point hits after it by
// single-precision fractions, volleys from its pool, death, and the two mends: a dead boss takes
// no hits until chushi, and its particle hazards hurt no one.
#include <gtest/gtest.h>

#include <memory>

#include "register_game.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "core/Log.h"
#include "core/Time.h"
#include "enemies/Bos.h"
#include "input/Keys.h"
#include "levels/LevelM.h"
#include "player/Player.h"
#include "player/UIYG.h"
#include "ui/UIBos.h"
#include "ui/UIManger.h"
#include "widgets/Image.h"

using eng::Vec3;
using P = Bos::BosState;

namespace {

struct SkillBossTest : ::testing::Test {
    SkillBossTest() {
        eng::timeState() = eng::TimeState{};
        Player::pk = packet();
        LevelM::zui.clear();
        UIYG::Move = false;
        eng::keys::releaseAll();
        session = std::make_unique<eng::Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        std::string error;
        EXPECT_TRUE(session->start("Stage2", &error)) << error;
        steps(5);
        player = Player::_Player.get();
        player->Guandi();
        session->world().findByPath("/SkillBoss")->setActive(true);
        steps(1);
        boss = Bos::_bos.get();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) session->world().frame(0.02f);
    }
    eng::SceneObject* find(const std::string& p) { return session->world().findByPath(p); }
    void reset(int blood, int cur, P phase) {
        boss->chushi();
        boss->blood = blood;
        boss->curblood = cur;
        boss->bst = phase;
        find("/SkillBoss/Aura")->setActive(false);
    }
    std::unique_ptr<eng::Runtime> session;
    Player* player = nullptr;
    Bos* boss = nullptr;
};

TEST_F(SkillBossTest, BulletHitsCountInPhaseOneAndWeakPointHitsAfterItBySinglePrecisionFractions) {
    ASSERT_NE(boss, nullptr);
    boss->distan = 0.0f;  // no skills in between
    enum Kind { Bullet, Weak };
    struct Case {
        Kind kind;
        int blood, before;
        P phase;
        int after;
        P then;
        bool aura;
    } cases[] = {
        {Bullet, 1000, 700, P::one, 600, P::one, false},   // 0.7 before: above 0.6
        {Bullet, 1000, 600, P::one, 500, P::one, false},   // exactly 60 %, 0.6000000238: above 0.6
        {Bullet, 1000, 500, P::one, 400, P::tow, true},    // 0.5 before: phase two, aura on
        {Bullet, 400, 100, P::one, 100, P::one, false},    // would kill, but the player is dead
        {Bullet, 1000, 250, P::one, 150, P::one, false},   // exactly 25 % before: no phase change
        {Bullet, 1000, 200, P::one, 100, P::three, false}, // below a quarter: phase three
        {Bullet, 1000, 500, P::tow, 500, P::tow, false},   // phase two: bullets do nothing
        {Weak, 1000, 800, P::tow, 700, P::tow, true},      // exactly 70 %, 0.6999999881: phase two
        {Weak, 1000, 450, P::tow, 350, P::three, false},   // exactly 35 %, 0.3499999940: phase three
        {Weak, 1000, 500, P::three, 400, P::tow, true},
        {Weak, 1000, 500, P::one, 500, P::one, false},     // phase one: the weak point does nothing
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == Bullet ? "bullet " : "weak ") << c.before << "/" << c.blood);
        reset(c.blood, c.before, c.phase);
        player->pd.curBlood = c.blood == 400 ? 0 : 1000;  // a killing bullet needs a living player
        UIBos::_UIBos->bl->fillAmount = -1.0f;
        if (c.kind == Bullet) boss->Shanghai();
        else boss->Shanghai2();
        EXPECT_EQ(boss->curblood, c.after);
        EXPECT_EQ(boss->bst, c.then);
        EXPECT_EQ(find("/SkillBoss/Aura")->activeSelf(), c.aura);
        EXPECT_TRUE(boss->huo);
        // The bar is refreshed in every case but the refused ones (the wrong phase).
        const bool refused = (c.kind == Bullet) != (c.phase == P::one);
        EXPECT_FLOAT_EQ(UIBos::_UIBos->bl->fillAmount, refused ? -1.0f : float(boss->curblood) / float(boss->blood));
    }
}

TEST_F(SkillBossTest, DeathRestoresHealthAndADeadBossTakesNoHitsUntilChushi) {
    reset(1000, 100, P::tow);
    boss->Shanghai2();
    EXPECT_FALSE(boss->huo);
    EXPECT_EQ(boss->curblood, 1000);
    EXPECT_TRUE(player->moving);  // the player's victory walk
    EXPECT_FALSE(UIManger::M->UIBos->activeSelf());
    // Read literally, these would lower the restored health and at 0 run the victory again.
    for (int i = 0; i < 12; ++i) {
        boss->Shanghai2();
        boss->Shanghai();
    }
    EXPECT_EQ(boss->curblood, 1000);
    boss->chushi();
    EXPECT_TRUE(boss->huo);
    EXPECT_EQ(boss->bst, P::one);
    boss->Shanghai();
    EXPECT_EQ(boss->curblood, 900);
}

TEST_F(SkillBossTest, AVolleyFillsTheFirstSpawnPointsWithThePooledBulletsAndSkipsTheRest) {
    boss->distan = 0.0f;
    ASSERT_EQ(boss->zdq.size(), 3u);
    eng::SceneObject* first = boss->zdq.take();
    eng::SceneObject* second = boss->zdq.take();
    boss->Jineng1();  // one bullet left for three spawn points
    EXPECT_EQ(boss->zg.get(), find("/SkillBullets/Homing2"));
    EXPECT_TRUE(boss->zg->activeSelf());
    EXPECT_NEAR(glm::length(boss->zg->position() - find("/SkillBoss/Spawn0")->position()), 0.0f, 1e-4f);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());
    // It homes in on the player; its hit moves the revival point, hurts and goes back.
    player->fuhuo.reset();
    const int before = player->pd.curBlood;
    for (int i = 0; i < 600 && boss->zg->activeSelf(); ++i) steps(1);
    EXPECT_FALSE(boss->zg->activeSelf());
    EXPECT_EQ(player->fuhuo.get(), boss->spinbos2.get());
    EXPECT_LE(player->pd.curBlood, before - 100 + 60);
    EXPECT_EQ(boss->zdq.size(), 1u);
}

TEST_F(SkillBossTest, AFountainHurtsOncePerFrameWithEntriesAndNotAtAllForADeadBoss) {
    eng::SceneObject* f = find("/Fountains/Fountain0");
    auto* sys = f->getComponent<eng::ParticleSystem>();
    auto* hazard = f->getComponent<lizi>();
    // The player's hit volume is the collider it tests, not the solid capsule: a particle
    // inside both is one entry.
    ASSERT_EQ(sys->triggerColliders.size(), 1u);
    ASSERT_NE(player->hitVolume.get(), nullptr);
    EXPECT_EQ(sys->triggerColliders[0].get(), player->hitVolume.get());
    sys->stop();
    sys->clear();
    // Ten particles born just outside the player, all entering it on the same frame.
    player->pd.curBlood = 1000;
    player->object()->setPosition(f->position() + Vec3(0, 2.2f, 0));  // its hit volume spans 1.2 to 3.2 up
    steps(1);
    sys->gravity = 0.0f;
    sys->startSpeed = 10.0f;
    sys->angle = 0.0f;
    sys->radius = 0.01f;
    sys->emit(10);
    sys->simulate(0.18f);  // 1.8 units up: inside the capsule's lower end
    EXPECT_EQ(hazard->enterNum, 10);
    EXPECT_EQ(player->pd.curBlood, 980);  // one hit of 20
    sys->simulate(0.02f);                 // still inside: no new entry, no hit
    EXPECT_EQ(player->pd.curBlood, 980);
    sys->emit(3);                         // the next frame's entries: one hit again
    sys->simulate(0.18f);
    EXPECT_EQ(hazard->enterNum, 3);
    EXPECT_EQ(player->pd.curBlood, 960);
    sys->clear();
    boss->Dead();
    sys->emit(10);
    sys->simulate(0.18f);
    EXPECT_EQ(hazard->enterNum, 10);
    EXPECT_EQ(player->pd.curBlood, 960);  // the dead boss's hazard hurts no one
}

}  // namespace

namespace {

TEST_F(SkillBossTest, RecolouringScriptsPaintEnteringParticlesRedAndLeavingOnesGreen) {
    auto capture = std::make_shared<eng::CaptureSink>();
    eng::log().addSink(capture);
    eng::World& w = session->world();
    eng::SceneObject* ball = w.createObject("Ball");
    ball->setPosition(Vec3(0, 50, 5));
    auto* c = ball->addComponent<eng::Collider>();
    c->shape = eng::ShapeKind::Sphere;
    c->radius = 1.0f;
    c->trigger = true;
    auto make = [&](bool callbackTest) {
        eng::SceneObject* o = w.createObject(callbackTest ? "Callback" : "Recolour");
        o->setPosition(Vec3(0, 50, 0));
        auto* s = o->addComponent<eng::ParticleSystem>();
        s->playOnStart = false;
        s->angle = 0.0f;
        s->radius = 0.0f;
        s->startSpeed = 10.0f;
        s->trigger = true;
        s->setTriggerCollider(0, c);
        if (callbackTest) o->addComponent<ParticleCallbackTest>();
        else o->addComponent<TriggerScript>();
        return s;
    };
    eng::ParticleSystem* recolour = make(false);
    eng::ParticleSystem* callback = make(true);
    steps(1);
    recolour->emit(4);
    callback->emit(4);
    const eng::Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255};
    bool sawRed = false;
    for (int i = 0; i < 40; ++i) {  // through the ball (z 4 to 6) and out
        recolour->simulate(0.02f);
        callback->simulate(0.02f);
        if (!recolour->particles().empty() && recolour->particles()[0].startColor == red) sawRed = true;
    }
    EXPECT_TRUE(sawRed);  // inside the ball
    for (auto& p : recolour->particles()) EXPECT_EQ(p.startColor, green);  // and out again
    for (auto& p : callback->particles()) EXPECT_EQ(p.startColor, red);    // it paints entries only
    int first = 0, second = 0;
    for (auto& l : capture->lines()) {
        first += l.find("sssssssssssssss2323") != std::string::npos;
        second += l.find("sssssssssssssss") != std::string::npos && l.find("2323") == std::string::npos;
    }
    EXPECT_EQ(first, 2);   // a report with entries and one with exits only
    EXPECT_EQ(second, 1);  // only the one with entries goes on
    eng::log().removeSink(capture);
}

}  // namespace

namespace {

// The skill period: a bullet hit with less than a quarter before it enters phase three with a
// 15-s period, and the skills then come 15 s apart; exactly a quarter, a weak-point hit into
// phase three and a hit into phase two keep the 10 s of initialisation.
TEST_F(SkillBossTest, ABulletThatTakesTheBossBelowAQuarterSetsItsFifteenSecondSkillPeriod) {
    enum Kind { Bullet, Weak };
    struct Case {
        Kind kind;
        int before;
        P phase, then;
        float period;
    } cases[] = {
        {Bullet, 249, P::one, P::three, 15.0f},  // 0.249 before the hit
        {Bullet, 200, P::one, P::three, 15.0f},
        {Bullet, 101, P::one, P::three, 15.0f},  // 1 left after it
        {Bullet, 250, P::one, P::one, 10.0f},    // exactly a quarter: neither side
        {Bullet, 500, P::one, P::tow, 10.0f},
        {Weak, 400, P::tow, P::three, 10.0f},    // the weak point never touches the period
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == Bullet ? "bullet " : "weak ") << c.before);
        reset(1000, c.before, c.phase);
        player->pd.curBlood = 1000;
        player->ccc2 = 1 << 30;
        boss->distan = 0.0f;  // no skills while the hit lands
        if (c.kind == Bullet) boss->Shanghai();
        else boss->Shanghai2();
        EXPECT_EQ(boss->bst, c.then);
        EXPECT_FLOAT_EQ(boss->sstime, c.period);
        // The player in range: the timer restarts once a period (the frame that passes it), in
        // the game's time (its shots' hits on the player hold that still a moment each).
        boss->distan = 1e6f;
        boss->curtime = 0.0f;
        std::vector<double> restarts;
        float last = 0.0f;
        for (const double start = eng::time::now(); eng::time::now() - start < 32.0;) {
            player->pd.curBlood = 1000;
            steps(1);
            if (boss->curtime < last) restarts.push_back(eng::time::now());
            last = boss->curtime;
        }
        ASSERT_GE(restarts.size(), 2u);
        for (size_t k = 1; k < restarts.size(); ++k)
            EXPECT_NEAR(restarts[k] - restarts[k - 1], c.period, 0.05) << k;
        EXPECT_EQ(restarts.size(), size_t(32.0f / (c.period + 0.02f)));
        boss->distan = 0.0f;
    }
}

// A fountain hurts for one particle as for many, and as long as the boss has a point of health;
// a frame with no entry costs nothing. Both of its paths: the trigger report and a collision.
TEST_F(SkillBossTest, ASingleParticleEnteringAFountainHurtsWhileTheBossHasHealth) {
    eng::SceneObject* f = find("/Fountains/Fountain0");
    auto* sys = f->getComponent<eng::ParticleSystem>();
    auto* hazard = f->getComponent<lizi>();
    sys->stop();
    sys->clear();
    player->object()->setPosition(f->position() + Vec3(0, 2.2f, 0));
    steps(1);
    sys->gravity = 0.0f;
    sys->startSpeed = 10.0f;
    sys->angle = 0.0f;
    sys->radius = 0.01f;
    struct Case {
        int particles, bossHealth, lost;
    } cases[] = {{1, 1000, 20}, {1, 1, 20}, {1, 0, 0}, {0, 1000, 0}, {2, 1000, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.particles << " particles, boss at " << c.bossHealth);
        sys->clear();
        boss->chushi();
        boss->curblood = c.bossHealth;
        player->pd.curBlood = 1000;
        if (c.particles) sys->emit(c.particles);
        sys->simulate(0.18f);  // into the player's hit volume
        if (c.particles) {
            EXPECT_EQ(hazard->enterNum, c.particles);
        }
        EXPECT_EQ(player->pd.curBlood, 1000 - c.lost);
        sys->simulate(0.02f);  // still inside: no entry, no hit
        EXPECT_EQ(player->pd.curBlood, 1000 - c.lost);
    }
    // The collision path: one report from the player is one hit; from anything else, none.
    sys->clear();
    boss->curblood = 1000;
    player->pd.curBlood = 1000;
    hazard->onParticleCollision(*sys, *player->object());
    EXPECT_EQ(player->pd.curBlood, 980);
    hazard->onParticleCollision(*sys, *find("/Fountains"));
    EXPECT_EQ(player->pd.curBlood, 980);
    boss->curblood = 0;
    hazard->onParticleCollision(*sys, *player->object());
    EXPECT_EQ(player->pd.curBlood, 980);
}

}  // namespace
