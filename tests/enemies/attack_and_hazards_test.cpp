// The player's attack through its clip's event (a second press attacks again, spent bullets come
// back oldest first), and the timed hazards of stage 1.
#include "stage1_fixture.h"

#include "enemies/Bullets.h"
#include "enemies/Bos.h"
#include "enemies/Hazards.h"
#include "render/MeshRenderer.h"

using eng::Vec3;

namespace {

using AttackTest = Stage1Fixture;

TEST_F(AttackTest, EachPressFiresOneBulletFromTheClipAndSpentBulletsAreReusedOldestFirst) {
    atkkk* gun = find("/Player/Model")->getComponent<atkkk>();
    ASSERT_NE(gun, nullptr);
    std::vector<eng::SceneObject*> shots;
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        player->Atk();
        steps(14);  // the event is 0.3 s into the clip
        EXPECT_EQ(playerState(), 6);
        steps(2);
        ASSERT_NE(gun->g.get(), nullptr);
        shots.push_back(gun->g.get());
        steps(20);  // the clip ends: "State" back to 0
        EXPECT_EQ(playerState(), 0);
        EXPECT_EQ(player->amt->currentState(0), "Idle");
    }
    EXPECT_NE(shots[0], shots[1]);
    // Both fly ahead of the player and retire at their range (30 at 24 a second).
    const Vec3 ahead = -player->object()->forward();
    EXPECT_GT(glm::dot(shots[0]->position() - player->object()->position(), ahead), 5.0f);
    seconds(1.5f);
    ASSERT_EQ(player->jn.size(), 2u);
    EXPECT_EQ(player->jn.at(0).get(), shots[0]);
    player->Atk();
    steps(16);
    EXPECT_EQ(gun->g.get(), shots[0]);
    EXPECT_TRUE(shots[0]->activeSelf());
    EXPECT_EQ(player->jn.size(), 1u);
}

TEST_F(AttackTest, ABulletThatTouchesAWallRetiresAtOnceAndHurtsNoBoss) {
    atkkk* gun = find("/Player/Model")->getComponent<atkkk>();
    // Facing the left wall from a metre away.
    player->object()->setPosition(Vec3(-13.5f, 1, -60));
    player->object()->setEuler(Vec3(0, 90, 0));  // facing -X
    steps(1);
    gun->Atk1();
    eng::SceneObject* shot = gun->g.get();
    ASSERT_NE(shot, nullptr);
    steps(5);
    EXPECT_FALSE(shot->activeSelf());
    EXPECT_FALSE(shot->getComponent<zdd>()->ccccc);  // by contact, not by range
    EXPECT_EQ(player->jn.size(), 1u);
}

// Fired from inside the player (its launch point moved to the player's centre), the player's own
// bullet never meets the player's hit volume: it flies out to its range and hurts no one.
TEST_F(AttackTest, ThePlayersOwnBulletNeverMeetsThePlayersHitVolume) {
    EntryLog* hits = watchHits();
    ASSERT_NE(hits, nullptr);
    const int full = player->pd.blood;
    atkkk* gun = find("/Player/Model")->getComponent<atkkk>();
    player->object()->setPosition(Vec3(0, 1, -60));
    find("/Player/jineng")->setLocalPosition(Vec3(0.0f));
    steps(1);
    gun->Atk1();
    eng::SceneObject* shot = gun->g.get();
    ASSERT_NE(shot, nullptr);
    steps(10);
    EXPECT_TRUE(shot->activeSelf());
    EXPECT_TRUE(hits->tags.empty());
    seconds(1.5f);  // 30 at 24 a second
    EXPECT_FALSE(shot->activeSelf());
    EXPECT_TRUE(shot->getComponent<zdd>()->ccccc);  // by range
    EXPECT_TRUE(hits->tags.empty());
    EXPECT_EQ(player->pd.curBlood, full);
}

using HazardTest = Stage1Fixture;

TEST_F(HazardTest, AStrikeSweepsClipGrayForItsTimeThenSwitchesPictureAndVolumeOff) {
    find("/Hazards/Timer0")->getComponent<ontig>()->setEnabled(false);
    eng::SceneObject* strike = find("/Hazards/Timer0/Strike0");
    strike->setActive(false);
    LeiD* l = strike->getComponent<LeiD>();
    strike->setActive(true);
    EXPECT_TRUE(l->sp->enabled());
    EXPECT_TRUE(l->bx->enabled());
    float last = -1.0f;
    for (int i = 0; i < 45; ++i) {
        steps(1);
        const float v = l->sp->material().getFloat("_ClipGray", -1.0f);
        EXPECT_GE(v, last);  // rises, then holds
        last = v;
    }
    EXPECT_GE(last, 0.8f);
    seconds(0.2f);
    EXPECT_FLOAT_EQ(l->sp->material().getFloat("_ClipGray", -1.0f), 0.0f);
    EXPECT_FALSE(l->sp->enabled());
    EXPECT_FALSE(l->bx->enabled());
}

TEST_F(HazardTest, APeriodicStrikeWithoutPictureTurnsOnAndNeverOffAndOneWithItEndsAtProgressOne) {
    LeiD2* bare = find("/Hazards/Periodic0")->getComponent<LeiD2>();
    LeiD2* full = find("/Hazards/Periodic1")->getComponent<LeiD2>();
    bare->sp.reset();
    for (LeiD2* s : {bare, full}) {
        s->timeCur = 0.0f;
        s->timeMain = 3.0f;
        s->speed = 1.0f;
        s->bx->setEnabled(false);
    }
    seconds(2.9f);
    EXPECT_FALSE(bare->bx->enabled());
    seconds(0.2f);
    EXPECT_TRUE(bare->bx->enabled());
    EXPECT_TRUE(full->bx->enabled());
    EXPECT_TRUE(full->g2->activeSelf());
    seconds(1.1f);
    EXPECT_TRUE(bare->bx->enabled());
    EXPECT_FALSE(full->bx->enabled());
    EXPECT_FALSE(full->g2->activeSelf());
}

TEST_F(HazardTest, ATimerShowsItsObjectForCixSecondsThenHidesItForTimePlusCix) {
    ontig* t = find("/Hazards/Timer0")->getComponent<ontig>();
    t->time = 3.0f;
    t->cix = 2.0f;
    t->curtime = 0.0f;
    t->stopAllRoutines();
    eng::SceneObject* g = t->g.get();
    g->setActive(false);
    // Sample the shown flag every 0.1 s over 12 s.
    std::string seen;
    for (int i = 0; i < 120; ++i) {
        steps(5);
        seen += g->activeSelf() ? '#' : '.';
    }
    // Shown from about 3 s to 5 s, hidden 5 s, shown again from about 10 s.
    EXPECT_EQ(seen.find('#'), 30u) << seen;
    EXPECT_EQ(seen.substr(30, 20), std::string(20, '#')) << seen;
    EXPECT_EQ(seen.substr(51, 48), std::string(48, '.')) << seen;
    EXPECT_EQ(seen[101], '#') << seen;
}

TEST_F(HazardTest, AFlashReArmedFasterThanItsSweepKeepsSweepingWithoutAGap) {
    leidian2* f = find("/Hazards/Flash0")->getComponent<leidian2>();
    f->time = 0.5f;
    f->speed = 1.0f;
    f->curtm = 0.0f;
    f->zzz = 0.0f;
    eng::SceneObject* glow = f->m->object();
    int run = 0, longest = 0, ends = 0;
    for (int i = 0; i < 200; ++i) {
        const float before = f->zzz;
        steps(1);
        const bool now = glow->activeSelf();
        ends += f->zzz < before;
        run = now ? 0 : run + 1;
        longest = std::max(longest, run);
        if (now) {
            EXPECT_FLOAT_EQ(f->m->material().getFloat("_ClipGray", -1.0f), f->zzz);
        }
    }
    // A sweep lasts a second and the re-arm every half second shows it again at once: sweeps end
    // about once a second and the flash is never off for more than a frame.
    EXPECT_GE(ends, 3);
    EXPECT_LE(longest, 1);
}

}  // namespace

namespace {

TEST_F(HazardTest, AShaderWithoutTheSweptPropertyIsReportedOnceAndTheStrikeGoesOn) {
    find("/Hazards/Timer0")->getComponent<ontig>()->setEnabled(false);
    eng::SceneObject* strike = find("/Hazards/Timer0/Strike0");
    LeiD* l = strike->getComponent<LeiD>();
    // The column of a periodic strike draws with the plain unlit shader: no "_ClipGray".
    l->sp = find("/Hazards/Periodic0/Column")->getComponent<eng::MeshRenderer>();
    for (int i = 0; i < 3; ++i) {
        strike->setActive(false);
        strike->setActive(true);
        seconds(1.2f);
    }
    EXPECT_EQ(logged("LeiD on \"/Hazards/Timer0/Strike0\": the shader \"shaders/unlit.glsl\" of \"/Hazards/Periodic0/Column\" "
                     "has no property \"_ClipGray\""),
              1);
    EXPECT_FALSE(l->bx->enabled());  // the strike still ran its course
    // The scene's own strike shader has it: nothing said for the stage's bolts.
    EXPECT_EQ(logged("/Hazards/Timer1/Strike1\": the shader"), 0);
}

}  // namespace

namespace {

TEST_F(HazardTest, AnAimingPartFollowsThePlayerThenTurnsBackToItsStartRotation) {
    LGFH* aim = find("/Turret0")->getComponent<LGFH>();
    eng::SceneObject* t = aim->object();
    aim->rspeed = 1.0f;  // turns fully each frame
    aim->timegeduan = 1.0f;
    aim->timexux = 3.0f;
    aim->timecur = 0.0f;
    const eng::Quat start = aim->q;
    player->object()->setPosition(t->position() + Vec3(5, 0, 0));
    auto towardPlayer = [&] { return glm::normalize(player->object()->position() - t->position()); };
    steps(10);
    EXPECT_NEAR(glm::dot(t->forward(), towardPlayer()), 1.0f, 1e-3f);
    steps(40);  // the aiming second is over
    // Turning back by rspeed x frame time a frame: ever closer to the start rotation.
    float last = std::abs(glm::dot(t->rotation(), start));
    EXPECT_LT(last, 0.999f);
    for (int i = 0; i < 40; ++i) {
        steps(1);
        const float now = std::abs(glm::dot(t->rotation(), start));
        EXPECT_GE(now, last);
        last = now;
    }
    EXPECT_GT(last, 0.9f);
    seconds(1.5f);  // past the 3 s cycle: aiming again
    EXPECT_NEAR(glm::dot(t->forward(), towardPlayer()), 1.0f, 1e-3f);
}

TEST_F(HazardTest, AMissileChasesItsTargetHurtsOnContactAndIsDestroyed) {
    eng::SceneObject* m = session->world().createObject("Missile");
    m->setPosition(player->object()->position() + Vec3(0, 0, -8));
    auto* c = m->addComponent<eng::Collider>();
    c->shape = eng::ShapeKind::Sphere;
    c->radius = 0.3f;
    c->trigger = true;
    m->addComponent<eng::Body>()->kinematic = true;
    auto* w = m->addComponent<WP_zd>();
    w->Speed = 6.0f;
    w->target = player->object();
    eng::Ref<eng::SceneObject> ref(m);
    const int before = player->pd.curBlood;
    for (int i = 0; i < 200 && ref; ++i) steps(1);
    EXPECT_FALSE(ref);
    EXPECT_LE(player->pd.curBlood, before - 20 + 2);  // the knock-back hit, less regeneration
}

}  // namespace

// A blinking bolt: dark for its first delay and each dark spell, lit for cztime, its children
// shown exactly while it is lit; a dark spell of 0 or less lasts one frame.
TEST_F(HazardTest, ABoltBlinksAfterItsDelayDarkForRuntimeLitForCztime) {
    struct Case {
        float dengtime, runtime, cztime;
        const char* pattern;  // lit '#' or dark '.', sampled every 0.1 s for 6 s
    } cases[] = {
        {1.0f, 2.0f, 0.5f, "..............................#####....................#####.........."},
        {0.5f, 0.0f, 1.0f, ".....##########.#########.#########.#########.#########.#########.####"},
        {0.0f, 1.0f, 0.3f, "..........###..........###..........###..........###..........###......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dengtime << " / " << c.runtime << " / " << c.cztime);
        eng::SceneObject* bolt = session->world().createObject("Bolt");
        eng::SceneObject* streak = session->world().createObject("Streak", bolt);
        eng::SceneObject* spark = session->world().createObject("Spark", bolt);
        auto* s = bolt->addComponent<shandian>();
        s->dengtime = c.dengtime;
        s->runtime = c.runtime;
        s->cztime = c.cztime;
        steps(1);  // started: dark
        EXPECT_FALSE(streak->activeSelf());
        std::string seen;
        for (int i = 0; i < 70; ++i) {
            steps(5);
            seen += s->lit() ? '#' : '.';
            ASSERT_EQ(streak->activeSelf(), s->lit());
            ASSERT_EQ(spark->activeSelf(), s->lit());
            ASSERT_TRUE(bolt->activeSelf());  // it keeps counting
        }
        // Compare the spells away from their edges (a step either way is the timer's rounding).
        int off = 0;
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i] != c.pattern[i] && !(i > 0 && c.pattern[i - 1] != c.pattern[i]) &&
                !(i + 1 < seen.size() && c.pattern[i + 1] != c.pattern[i]))
                ++off;
        EXPECT_EQ(off, 0) << seen << "\n" << c.pattern;
        session->world().destroyNow(bolt);
    }
    // The sky bolts of the stage blink, each after its own delay.
    int lit = 0;
    for (int i = 0; i < 300; ++i) {
        steps(1);
        lit += find("/SkyBolts/Bolt0")->getComponent<shandian>()->lit();
    }
    EXPECT_GT(lit, 10);
    EXPECT_LT(lit, 100);
}

// The arena door opens as the player walks into its volume, over the swing's time, and shuts
// again after its open time; Menm opens the door that started last; a door without its three
// settings says so once and stays shut.
TEST_F(HazardTest, TheArenaDoorSwingsOpenForThePlayerAndShutsAgain) {
    Men* door = find("/ArenaDoor")->getComponent<Men>();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(Men::mm.get(), door);
    eng::SceneObject* left = find("/ArenaDoor/HingeL");
    eng::SceneObject* right = find("/ArenaDoor/HingeR");
    const eng::Quat shutL = left->localRotation(), shutR = right->localRotation();
    const auto putAt = [this](Vec3 p) {
        player->object()->setPosition(p);
        if (eng::Body* b = player->rgbd.get()) b->setVelocity(Vec3(0.0f));
    };
    const auto angle = [](const eng::Quat& a, const eng::Quat& b) {
        return glm::degrees(glm::angle(glm::inverse(a) * b));
    };
    steps(50);
    EXPECT_FLOAT_EQ(door->openness(), 0.0f);  // nobody came: shut
    putAt(Vec3(0, 1, -136));
    steps(5);
    EXPECT_FLOAT_EQ(door->openness(), 0.0f);  // before its volume
    putAt(Vec3(0, 1, -143));
    steps(10);  // 0.2 s of the 0.8-s swing
    EXPECT_GT(door->openness(), 0.1f);
    EXPECT_LT(door->openness(), 0.5f);
    seconds(1.0f);
    EXPECT_FLOAT_EQ(door->openness(), 1.0f);
    EXPECT_NEAR(angle(shutL, left->localRotation()), 80.0f, 0.5f);
    EXPECT_NEAR(angle(shutR, right->localRotation()), 80.0f, 0.5f);
    // The leaves turn opposite ways, so the pair opens like double doors.
    const Vec3 l = left->localRotation() * Vec3(1, 0, 0), r = right->localRotation() * Vec3(-1, 0, 0);
    EXPECT_NEAR(l.z, r.z, 1e-4f);
    EXPECT_NEAR(l.x, -r.x, 1e-4f);
    putAt(Vec3(0, 1, -120));
    seconds(9.0f);
    EXPECT_FLOAT_EQ(door->openness(), 1.0f);  // open for 10 s
    seconds(2.0f);
    EXPECT_FLOAT_EQ(door->openness(), 0.0f);
    EXPECT_NEAR(angle(shutL, left->localRotation()), 0.0f, 0.5f);
    Men::Menm();
    seconds(1.0f);
    EXPECT_FLOAT_EQ(door->openness(), 1.0f);

    // A second door started later is Men.mm; one with two settings stays shut, said once.
    eng::SceneObject* o = session->world().createObject("BrokenDoor");
    eng::SceneObject* leaf = session->world().createObject("Leaf", o);
    auto* broken = o->addComponent<Men>();
    broken->ccc = {90, 5};
    steps(1);
    EXPECT_EQ(Men::mm.get(), broken);
    Men::Menm();
    seconds(1.0f);
    EXPECT_FLOAT_EQ(broken->openness(), 0.0f);
    EXPECT_EQ(leaf->localRotation(), eng::Quat(1, 0, 0, 0));
    EXPECT_EQ(logged("Men on \"/BrokenDoor\": ccc holds 2 settings"), 1);
}
