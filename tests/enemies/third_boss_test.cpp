// A third boss kind, made only here the way a new kind is made in the game (Boss.h): its own
// class, its registration line and its place in the stage. Nothing else of the game names it, yet
// the player's bullet hits it, the boss bar shows it, the arena entry re-arms it once it has gone
// to sleep, and its fall leads to the victory and the results panel, whose next run re-arms it.
#include "stage1_fixture.h"

#include <algorithm>

#include "enemies/Boss.h"
#include "player/Ontgg.h"
#include "widgets/Button.h"
#include "widgets/Image.h"
#include "widgets/Text.h"

namespace {

// Three hits fell it; it goes dark when it falls (its object off) and the run is won at once.
class Wisp : public Boss {
public:
    std::int32_t health = 300;
    std::int32_t maxHealth = 300;

    void takeHit() override {
        if (health <= 0) return;
        health -= 100;
        healthChanged();
        if (health > 0) return;
        fell();
        object()->setActive(false);
        if (Player* p = Player::_Player.get()) p->shengli1();
        if (UIManger* m = UIManger::M.get()) m->ShowShengli();
    }
    float healthFraction() const override {
        return maxHealth > 0 ? static_cast<float>(health) / static_cast<float>(maxHealth) : 0.0f;
    }
    void rearm() override {
        health = maxHealth;
        object()->setActive(true);
        announce();
        if (UIManger* m = UIManger::M.get()) m->ShowBos();
    }
    bool fighting() const override { return health > 0; }
    std::string nameKey() const override { return "鬼火"; }
    std::string portrait() const override { return "textures/ui/wisp_portrait.png"; }

protected:
    void begin() override {
        announce();
        if (UIManger* m = UIManger::M.get()) m->ShowBos();
    }
};

struct ThirdBoss : Stage1Fixture {
    ThirdBoss() {
        static bool registered = false;
        if (!registered) eng::registerComponent<Wisp>("Wisp");
        registered = true;
        // Its place in the stage: asleep in the black warrior's arena, which the gate now opens
        // onto; its body is a child tagged "bos", as a boss's may be.
        eng::World& w = session->world();
        eng::SceneObject* o = w.createObject("Wisp");
        o->setActive(false);
        o->setPosition(eng::Vec3(0, 2, -170));
        wisp = o->addComponent<Wisp>();
        eng::SceneObject* flame = w.createObject("Flame", o);
        flame->setTag("bos");
        auto* body = flame->addComponent<eng::Collider>();
        body->shape = eng::ShapeKind::Sphere;
        body->radius = 1.5f;
        find("/ArenaGate")->getComponent<Ontgg>()->bos = o;
        listening = bosses::listen([this](Boss& b, bosses::News n) {
            if (&b == wisp) heard.push_back(n);
        });
    }
    ~ThirdBoss() override { bosses::stopListening(listening); }

    /// Through the arena gate, as the player walks it.
    void throughTheGate() {
        player->object()->setPosition(eng::Vec3(0, 0.9f, -150));
        steps(5);
    }
    /// One attack: the clip's event fires the bullet, which flies into the wisp.
    void attack() {
        player->Atk();
        seconds(1.0f);
    }
    /// An object below the UI root, by its path there ("Results/NextRun").
    eng::SceneObject* ui(const std::string& path) {
        eng::SceneObject* o = UIManger::M ? UIManger::M->object() : nullptr;
        for (size_t at = 0; o && at <= path.size();) {
            const size_t end = std::min(path.find('/', at), path.size());
            o = o->findChild(path.substr(at, end - at));
            at = end + 1;
        }
        return o;
    }
    /// Presses the button at `path` below the UI root (its calls, as a tap would make them).
    void press(const std::string& path) {
        eng::SceneObject* o = ui(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_NE(o->getComponent<eng::Button>(), nullptr) << path;
        o->getComponent<eng::Button>()->click();
    }
    UIBos* bar() { return UIBos::_UIBos.get(); }
    bool barShown() { return bar() && bar()->object()->activeInHierarchy(); }

    Wisp* wisp = nullptr;
    int listening = 0;
    std::vector<bosses::News> heard;
};

using N = bosses::News;

TEST_F(ThirdBoss, TheBulletHitsItTheBarShowsItAndItsFallLeadsToTheResultsWhoseNextRunRearmsIt) {
    throughTheGate();
    ASSERT_TRUE(player->guandi);
    ASSERT_TRUE(wisp->object()->activeSelf());  // woken by the gate, and started
    EXPECT_EQ(bosses::latest(), wisp);
    ASSERT_TRUE(barShown());
    ASSERT_TRUE(bar()->ico && bar()->title);
    EXPECT_EQ(bar()->ico->picture, "textures/ui/wisp_portrait.png");
    EXPECT_EQ(bar()->title->text, "鬼火");
    EXPECT_FLOAT_EQ(bar()->bl->fillAmount, 1.0f);

    for (int hit = 1; hit <= 2; ++hit) {
        SCOPED_TRACE(hit);
        attack();
        EXPECT_EQ(wisp->health, 300 - 100 * hit);
        EXPECT_FLOAT_EQ(bar()->bl->fillAmount, float(300 - 100 * hit) / 300.0f);
    }
    EXPECT_FALSE(UIManger::M->UIShengli->activeSelf());
    attack();
    EXPECT_EQ(wisp->health, 0);
    EXPECT_FALSE(wisp->object()->activeSelf());  // gone dark
    EXPECT_FALSE(barShown());                     // 0 hides the bar
    EXPECT_TRUE(UIManger::M->UIShengli->activeSelf());
    EXPECT_EQ(heard, (std::vector<N>{N::Announced, N::Health, N::Health, N::Health, N::Fell}));

    // The victory panel's button opens the results in its place.
    press("VictoryPanel/VictoryNext");
    eng::SceneObject* results = ui("Results");
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(results->activeSelf());
    EXPECT_FALSE(UIManger::M->UIShengli->activeSelf());
    // Its next run starts the stage's boss afresh, whatever its kind.
    press("Results/NextRun");
    EXPECT_EQ(wisp->health, 300);
    EXPECT_TRUE(wisp->object()->activeSelf());
    EXPECT_FALSE(player->guandi);
    EXPECT_FALSE(barShown());  // out of the arena
    EXPECT_FLOAT_EQ(bar()->bl->fillAmount, 1.0f);
    EXPECT_EQ(heard.back(), N::Announced);
}

TEST_F(ThirdBoss, TheArenaRearmsItWhenItSleepsAndOnlyThen) {
    throughTheGate();
    attack();
    ASSERT_EQ(wisp->health, 200);
    // Back through the gate while it is awake: the fight goes on where it was.
    throughTheGate();
    EXPECT_EQ(wisp->health, 200);
    EXPECT_FLOAT_EQ(bar()->bl->fillAmount, 200.0f / 300.0f);
    const size_t told = heard.size();
    // Felled, it sleeps; the next time through the gate wakes it re-armed, its bar full again.
    wisp->takeHit();
    wisp->takeHit();
    ASSERT_FALSE(wisp->object()->activeSelf());
    throughTheGate();
    EXPECT_TRUE(wisp->object()->activeSelf());
    EXPECT_EQ(wisp->health, 300);
    EXPECT_TRUE(barShown());
    EXPECT_FLOAT_EQ(bar()->bl->fillAmount, 1.0f);
    EXPECT_EQ(bar()->title->text, "鬼火");
    EXPECT_EQ(std::vector<N>(heard.begin() + long(told), heard.end()),
              (std::vector<N>{N::Health, N::Health, N::Fell, N::Announced}));
    attack();
    EXPECT_EQ(wisp->health, 200);
}

// A collider tagged "bos" that no boss owns stops the bullet and hurts nobody.
TEST_F(ThirdBoss, ABulletOnABossTagNoBossOwnsHurtsNobody) {
    throughTheGate();
    eng::SceneObject* decoy = session->world().createObject("Decoy");
    decoy->setTag("bos");
    decoy->setPosition(eng::Vec3(0, 1.5f, -164));
    auto* c = decoy->addComponent<eng::Collider>();
    c->shape = eng::ShapeKind::Sphere;
    c->radius = 1.5f;
    steps(1);
    attack();
    EXPECT_EQ(wisp->health, 300);
    EXPECT_FLOAT_EQ(bar()->bl->fillAmount, 1.0f);
    EXPECT_EQ(player->jn.size(), 1u);  // the bullet stopped there and came back
}

}  // namespace
