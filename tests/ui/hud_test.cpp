// The joysticks, the UI manager's operations and the HUD, in the first scene.
#include "UiFixture.h"
#include "gamestate/Language.h"
#include "levels/SpainPos.h"
#include "player/Player.h"
#include "player/UIRYG.h"
#include "player/UIYG.h"
#include "widgets/Button.h"
#include "widgets/Image.h"
#include "ui/UIBos.h"
#include "ui/UIManger.h"
#include "ui/UISMain.h"

using namespace eng;

namespace {

struct Hud : UiFixture {
    // The game opens on its main menu; these cases play on the first scene's HUD under it.
    Hud() {
        loadMain();
        if (SceneObject* menu = world->findByPath("/MainMenu")) menu->setActive(false);
    }
    SceneObject* at(const std::string& path) {
        SceneObject* o = world->findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    Vec2 centre(const std::string& path) { return layout::rectOf(*at(path)).center(); }
    UIManger& manager() { return *UIManger::M; }
};

}  // namespace

TEST_F(Hud, JoysticksPublishTheirDirectionsAndResetOnRelease) {
    struct Case {
        const char* stick;
        Vec2 pull;
        Vec3 dir;
    } cases[] = {
        {"/Canvasz/HUD/MoveStick", {0, 80}, {0, 0, -1}},   // up
        {"/Canvasz/HUD/MoveStick", {80, 0}, {-1, 0, 0}},   // right
        {"/Canvasz/HUD/MoveStick", {-60, -60}, {0.7071f, 0, 0.7071f}},
        {"/Canvasz/HUD/ViewStick", {0, 80}, {1, 0, 0}},    // up
        {"/Canvasz/HUD/ViewStick", {80, 0}, {0, 1, 0}},    // right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stick) + " pulled " + std::to_string(c.pull.x) + "," + std::to_string(c.pull.y));
        const bool view = std::string(c.stick).find("View") != std::string::npos;
        const Vec2 from = centre(c.stick);
        drag(from, from + c.pull);
        const Vec3 dir = view ? UIRYG::dir : UIYG::dir;
        EXPECT_NEAR(glm::length(dir - c.dir), 0.0f, 1e-4f);
        EXPECT_TRUE(view ? UIRYG::Move : UIYG::Move);
        up(from + c.pull);
        frame();
        EXPECT_FALSE(view ? UIRYG::Move : UIYG::Move);
        EXPECT_EQ(view ? UIRYG::dir : UIYG::dir, Vec3(0.0f));
        for (int i = 0; i < 30; ++i) frame();  // the thumb springs back before the next case
    }
}

TEST_F(Hud, ThumbBeyondTheCircleStaysOnItAndAThumbAtRestPublishesNoDirection) {
    auto* view = at("/Canvasz/HUD/ViewStick")->getComponent<UIRYG>();
    ASSERT_FLOAT_EQ(view->mRadius, 50.0f);
    const Vec2 from = centre("/Canvasz/HUD/ViewStick");
    drag(from, from + Vec2(600, 600), 20);
    EXPECT_FLOAT_EQ(UIRYG::dist, view->mRadius);
    EXPECT_NEAR(glm::length(view->contentOffset()), 50.0f, 1e-3f);
    // Back to the press point while still dragging: zero offset, zero direction, still moving.
    move(from);
    frame();
    EXPECT_EQ(UIRYG::dir, Vec3(0.0f));
    EXPECT_FLOAT_EQ(UIRYG::dist, 0.0f);
    EXPECT_TRUE(UIRYG::Move);
    const int before = linesWith("Idel reaches nothing");
    up(from);
    frame();
    // Only the movement stick tells the player to idle; the player is not there yet, so the call
    // is reported (once in the whole run) and does nothing.
    EXPECT_EQ(linesWith("Idel reaches nothing"), before);
    const Vec2 m = centre("/Canvasz/HUD/MoveStick");
    for (int i = 0; i < 2; ++i) {
        drag(m, m + Vec2(0, 60));
        up(m + Vec2(0, 60));
        frame();
    }
    EXPECT_LE(linesWith("Player._Player is not there: Idel reaches nothing"), 1);
    EXPECT_FALSE(UIYG::Move);
}

TEST_F(Hud, HidingTheHudMidDragReleasesTheJoystick) {
    const Vec2 m = centre("/Canvasz/HUD/MoveStick");
    drag(m, m + Vec2(0, 60));
    ASSERT_TRUE(UIYG::Move);
    at("/Canvasz/HUD")->setActive(false);
    EXPECT_FALSE(UIYG::Move);
    EXPECT_EQ(UIYG::dir, Vec3(0.0f));
    // Shown again under the same finger: the old press steers nothing.
    at("/Canvasz/HUD")->setActive(true);
    move(m + Vec2(0, 90));
    frame();
    EXPECT_FALSE(UIYG::Move);
    up(m + Vec2(0, 90));
    frame();
}

TEST_F(Hud, PanelsShowAndHideThroughTheManager) {
    UIManger& m = manager();
    SceneObject* defeat = at("/Canvasz/DefeatPanel");
    SceneObject* victory = at("/Canvasz/VictoryPanel");
    SceneObject* boss = at("/Canvasz/BossBar");
    SceneObject* detail = at("/Canvasz/ItemDetail");
    EXPECT_EQ(m.uimapchui.get(), at("/Canvasz/changeMap"));
    EXPECT_FALSE(defeat->activeSelf());
    m.Shengli();  // defeat panel already hidden: stays hidden
    EXPECT_TRUE(victory->activeSelf());
    EXPECT_FALSE(defeat->activeSelf());
    m.ZhongShang();
    EXPECT_TRUE(defeat->activeSelf());
    m.ShowShengli();
    EXPECT_FALSE(defeat->activeSelf());
    // The boss bar shows only while the player is in the arena.
    ASSERT_TRUE(Player::_Player);
    m.Bos(true);
    EXPECT_FALSE(boss->activeSelf());
    Player::_Player->guandi = true;
    m.Bos(true);
    EXPECT_TRUE(boss->activeSelf());
    m.Bos(false);
    EXPECT_FALSE(boss->activeSelf());
    m.ShowBos();
    EXPECT_TRUE(boss->activeSelf());
    m.UIBos = nullptr;
    m.Bos(false);  // no bar set: nothing happens
    EXPECT_TRUE(boss->activeSelf());

    // The first scene's spawn holder takes the target; its loading screen refuses a scene that
    // is not in the scene list and loads nothing.
    m.mapchange("Stage9");
    // The overlay does not stay up over a load that never starts: the player would be stuck.
    EXPECT_FALSE(at("/Canvasz/changeMap")->activeSelf());
    EXPECT_EQ(SpainPos::ScenePos->nextScene, "Stage9");
    EXPECT_EQ(linesWith("scene \"Stage9\" is not in the scene list: nothing loads"), 1);
    at("/Canvasz/changeMap")->setActive(false);
    // Without a spawn holder: reported once, the overlay still shows.
    world->destroyNow(at("/SpawnPoints"));
    ASSERT_FALSE(SpainPos::ScenePos);
    m.mapchange("Stage9");
    m.mapchange("Stage9");
    EXPECT_TRUE(at("/Canvasz/changeMap")->activeSelf());
    EXPECT_EQ(linesWith("SpainPos.ScenePos is not there: UIManger.mapchange cannot set the next scene"), 1);

    Image* k2 = at("/Canvasz/HUD/Potion1/Icon")->getComponent<Image>();
    k2->setEnabled(true);
    struct Case {
        int a;
        const char* pic;
        bool k2After, detailAfter;
    } cases[] = {{1, "textures/ui/lotus.png", true, true}, {2, "", true, true}, {1, "", false, false}};
    for (const Case& c : cases) {
        detail->setActive(true);
        m.UpKj(c.a, c.pic);
        EXPECT_EQ(k2->enabled(), c.k2After) << c.a << c.pic;
        EXPECT_EQ(detail->activeSelf(), c.detailAfter) << c.a << c.pic;
    }
    detail->setActive(true);
    SceneObject* cell3 = at("/Canvasz/Equipment/Grid/Cell3");
    m.Upzb(3, "textures/ui/lotus.png", 2);  // with a picture the detail panel stays
    EXPECT_TRUE(detail->activeSelf());
    EXPECT_TRUE(cell3->activeSelf());
    EXPECT_EQ(at("/Canvasz/Equipment/Grid/Cell3/Text")->getComponent<Text>()->text, "2");
    m.Upzb(3, "", 0);
    EXPECT_FALSE(detail->activeSelf());
    EXPECT_FALSE(cell3->activeSelf());
    m.ShowXi(4);
    EXPECT_TRUE(detail->activeSelf());
}

TEST_F(Hud, ASecondManagerSwitchesItselfOffAndTheFirstKeepsItsPanels) {
    UIManger* first = UIManger::M.get();
    std::string error;
    ASSERT_TRUE(scenes->loadScene("Main", &error)) << error;
    frame();
    EXPECT_EQ(UIManger::M.get(), first);
    int off = 0;
    for (size_t i = 0; i < world->rootCount(); ++i)
        if (auto* m = world->rootAt(i)->getComponent<UIManger>(); m && m != first) off += !m->object()->activeSelf();
    EXPECT_EQ(off, 1);
    EXPECT_TRUE(first->object()->activeInHierarchy());
    // The localisation kept with the game state still reaches the surviving texts.
    Language::l->ChangerLanguage(GLanguage::en);
    EXPECT_EQ(world->find("AttackLabel")->getComponent<Text>()->text, "Attack");
}

TEST_F(Hud, BossBarHidesAtZeroAndTheTimerTruncates) {
    EXPECT_FALSE(UIBos::_UIBos);  // the bar starts hidden: it takes the static when first shown
    ASSERT_TRUE(Player::_Player);
    Player::_Player->guandi = true;  // in the arena, where the bar shows
    manager().ShowBos();
    UIBos* bar = UIBos::_UIBos.get();
    ASSERT_NE(bar, nullptr);
    bar->UpDateUI(0.001f);
    EXPECT_TRUE(bar->object()->activeSelf());
    EXPECT_FLOAT_EQ(bar->bl->fillAmount, 0.001f);
    bar->UpDateUI(0.0f);
    EXPECT_FALSE(bar->object()->activeSelf());

    const std::pair<float, const char*> times[] = {{3725.25f, "01:02:05:250"}, {59.0625f, "00:00:59:62"},
                                                   {0.007f, "00:00:00:07"}};
    for (auto [t, shown] : times) EXPECT_EQ(UISMain::timerText(t), shown) << t;
}

TEST_F(Hud, ActionButtonsCallThePlayerByName) {
    // Without a player each button's call reports once and does nothing.
    world->destroyNow(at("/Player"));
    ASSERT_FALSE(Player::_Player);
    for (const char* b : {"/Canvasz/HUD/Attack", "/Canvasz/HUD/Jump", "/Canvasz/HUD/Potion1"}) {
        const Vec2 c = centre(b);
        for (int i = 0; i < 2; ++i) {
            down(c);
            up(c);
            frame();
        }
    }
    EXPECT_EQ(linesWith("Player._Player is not there: Atk reaches nothing"), 1);
    EXPECT_EQ(linesWith("Player._Player is not there: Jump reaches nothing"), 1);
    EXPECT_EQ(linesWith("Player._Player is not there: yaopin1 reaches nothing"), 1);
    // The persistent calls came from the scene file, argument included.
    auto* potion = at("/Canvasz/HUD/Potion1")->getComponent<Button>();
    ASSERT_EQ(potion->onClick.size(), 1u);
    EXPECT_EQ(potion->onClick[0].method, "yaoopin");
    EXPECT_EQ(potion->onClick[0].argument.intValue, 1);
    EXPECT_EQ(potion->onClick[0].target.get(), at("/Canvasz/HUD"));
}
