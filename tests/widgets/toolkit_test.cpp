// The widget toolkit: layout, canvas scaling, pointer routing, buttons' persistent calls and the
// scroll view's movement. It links the engine only: a runtime without the game's types.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "assets/Assets.h"
#include "core/Bind.h"
#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "widgets/Canvas.h"
#include "widgets/Layout.h"
#include "widgets/WidgetsModule.h"
#include "widgets/Button.h"
#include "widgets/Image.h"
#include "widgets/InputField.h"
#include "widgets/ScrollView.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/WidgetsView.h"
#include "CanvasFixture.h"

using namespace eng;

namespace {

// Counts the calls it gets through reflection (a button's target).
class Counter : public Component {
public:
    int hits = 0;
    int last = -1;
    std::string said;
    void Hit() { ++hits; }
    void Say(std::string s) { said = s; }
    void HitWith(int v) {
        ++hits;
        last = v;
    }
    static void bind(ClassBuilder<Counter>& c) {
        c.method("Hit", &Counter::Hit);
        c.method("HitWith", &Counter::HitWith);
        c.method("Say", &Counter::Say);
    }
};

// Records the pointer hooks it receives.
class Probe : public Widget {
public:
    std::string seen;
    bool press = true, drags = true;
    void onPointerDown(PointerEvent&) override { seen += "down "; }
    void onPointerUp(PointerEvent&) override { seen += "up "; }
    void onPointerClick(PointerEvent&) override {
        seen += "click ";
        if (onClick) onClick();
    }
    void onDragBegin(PointerEvent&) override { seen += "begin "; }
    void onDragMove(PointerEvent&) override { seen += "move "; }
    void onDragEnd(PointerEvent&) override { seen += "end "; }
    void onPointerEnter(PointerEvent&) override { seen += "enter "; }
    void onPointerExit(PointerEvent&) override { seen += "exit "; }
    std::function<void()> onClick;  // run after a click is recorded
    bool takesPress() const override { return press; }
    bool takesDrag() const override { return drags; }
};

struct Toolkit : CanvasFixture {
    Toolkit() {
        registerComponent<Counter>("ToolkitCounter");
        registerComponent<Probe, Widget>("ToolkitProbe");
    }
};

}  // namespace

TEST(Layout, PlacesRectanglesByAnchorsPivotAndSize) {
    const Rect2 parent{{100, 50}, {400, 200}};
    struct Case {
        Vec2 amin, amax, pivot, size, pos;
        Rect2 expected;
    } cases[] = {
        // a fixed box at the parent's centre
        {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {40, 20}, {0, 0}, {{280, 140}, {40, 20}}},
        // anchored at the lower left corner, pivot at its own lower left, moved by (10, 5)
        {{0, 0}, {0, 0}, {0, 0}, {40, 20}, {10, 5}, {{110, 55}, {40, 20}}},
        // upper right corner with the pivot there: the box hangs inside the corner
        {{1, 1}, {1, 1}, {1, 1}, {40, 20}, {0, 0}, {{460, 230}, {40, 20}}},
        // stretched over the parent, 8 units smaller each way
        {{0, 0}, {1, 1}, {.5f, .5f}, {-8, -8}, {0, 0}, {{104, 54}, {392, 192}}},
        // stretched horizontally along the bottom, 30 high
        {{0, 0}, {1, 0}, {.5f, 0}, {0, 30}, {0, 10}, {{100, 60}, {400, 30}}},
    };
    World w;
    SceneObject* o = w.createObject("o");
    auto* r = o->addComponent<LayoutRect>();
    for (const Case& c : cases) {
        r->anchorMin = c.amin;
        r->anchorMax = c.amax;
        r->pivot = c.pivot;
        r->size = c.size;
        r->anchoredPosition = c.pos;
        const Rect2 got = layout::place(*r, parent);
        EXPECT_NEAR(got.min.x, c.expected.min.x, 1e-4f);
        EXPECT_NEAR(got.min.y, c.expected.min.y, 1e-4f);
        EXPECT_NEAR(got.size.x, c.expected.size.x, 1e-4f);
        EXPECT_NEAR(got.size.y, c.expected.size.y, 1e-4f);
    }
}

TEST_F(Toolkit, CanvasKeepsTheReferenceAreaOnWideAndNarrowScreens) {
    Canvas* c = canvasObject()->getComponent<Canvas>();
    setScreenSize({2400, 1080});  // a phone: wider than 16:9
    EXPECT_FLOAT_EQ(c->scale(), 1.5f);
    EXPECT_FLOAT_EQ(c->size().x, 1600.0f);
    EXPECT_FLOAT_EQ(c->size().y, 720.0f);
    setScreenSize({1024, 768});  // narrower: the height grows instead
    EXPECT_FLOAT_EQ(c->scale(), 0.8f);
    EXPECT_FLOAT_EQ(c->size().x, 1280.0f);
    EXPECT_FLOAT_EQ(c->size().y, 960.0f);
    const Vec2 s = c->toScreen({100, 100});
    EXPECT_FLOAT_EQ(s.x, 80.0f);
    EXPECT_FLOAT_EQ(s.y, 768.0f - 80.0f);
    EXPECT_FLOAT_EQ(c->fromScreen(s).y, 100.0f);
}

TEST_F(Toolkit, PointerGoesToTheTopmostTargetAndClicksPassToTheButtonBelowALabel) {
    SceneObject* root = canvasObject();
    SceneObject* under = box(root, "Under", {200, 200}, {100, 100});
    auto* underProbe = under->addComponent<Probe>();
    SceneObject* over = box(root, "Over", {200, 200}, {100, 100});  // later sibling: drawn on top
    auto* overProbe = over->addComponent<Probe>();
    overProbe->drags = false;
    SceneObject* label = box(over, "Label", {200, 200}, {60, 30});
    label->addComponent<Text>();  // not a raycast target: the click reaches Over
    frame();

    down({200, 200});
    up({200, 200});
    frame();
    EXPECT_EQ(overProbe->seen, "down up click ");
    EXPECT_EQ(underProbe->seen, "");

    // Hidden or not a target: the pointer falls through to the widget below.
    over->setActive(false);
    down({200, 200});
    up({200, 200});
    frame();
    EXPECT_EQ(underProbe->seen, "down up click ");
    underProbe->seen.clear();
    underProbe->raycastTarget = false;
    down({200, 200});
    up({200, 200});
    frame();
    EXPECT_EQ(underProbe->seen, "");
}

TEST_F(Toolkit, HoverEntersAndLeavesAndHitsFollowWhatAHookMoved) {
    // A grid of 400 cells over the canvas, and one button that moves a cell when clicked.
    SceneObject* root = canvasObject();
    std::vector<Probe*> cells;
    for (int i = 0; i < 400; ++i) {
        SceneObject* c = box(root, "Cell", {30.0f + 60.0f * static_cast<float>(i % 20), 20.0f + 34.0f * static_cast<float>(i / 20)}, {50, 30});
        cells.push_back(c->addComponent<Probe>());
    }
    SceneObject* mover = box(root, "Mover", {1250, 700}, {40, 30});
    auto* moverProbe = mover->addComponent<Probe>();
    moverProbe->onClick = [&] { cells[0]->object()->getComponent<LayoutRect>()->anchoredPosition = {1150, 690}; };
    frame();

    // Hovering: enter and exit as the pointer crosses cells 0 and 1; a held pointer does not hover.
    move({30, 20});
    move({32, 22});
    move({90, 20});
    frame();
    EXPECT_EQ(cells[0]->seen, "enter exit ");
    EXPECT_EQ(cells[1]->seen, "enter ");
    move({400, 400});  // cell 6 of row 11
    frame();
    EXPECT_EQ(cells[1]->seen, "enter exit ");

    // The click moves cell 0 under (1150, 690); a press there in the same batch finds it there.
    for (Probe* p : cells) p->seen.clear();
    down({1250, 700});
    up({1250, 700});
    down({1150, 690});
    up({1150, 690});
    frame();
    EXPECT_EQ(moverProbe->seen, "down up click ");
    EXPECT_EQ(cells[0]->seen, "down up click ");
    // Switched off, it is skipped at once, and the cell below its old place is hit again.
    cells[0]->object()->setActive(false);
    down({1150, 690});
    up({1150, 690});
    down({30, 20});
    up({30, 20});
    frame();
    EXPECT_EQ(cells[0]->seen, "down up click ");
}

TEST_F(Toolkit, AMoveBeyondTheThresholdDragsInsteadOfClicking) {
    SceneObject* root = canvasObject();
    auto* p = box(root, "P", {300, 300}, {200, 200})->addComponent<Probe>();
    frame();
    down({300, 300});
    move({305, 300});  // within the 10-pixel threshold
    up({305, 300});
    frame();
    EXPECT_EQ(p->seen, "down up click ");

    p->seen.clear();
    down({300, 300});
    move({320, 300});
    move({340, 300});
    up({340, 300});
    frame();
    EXPECT_EQ(p->seen, "down begin move move end up ");

    // Released outside the widget it was pressed on: no click.
    p->seen.clear();
    down({300, 300});
    up({600, 600});
    frame();
    EXPECT_EQ(p->seen, "down up ");
}

TEST_F(Toolkit, TwoPointersDragTwoWidgetsAtOnce) {
    SceneObject* root = canvasObject();
    auto* left = box(root, "L", {200, 200}, {150, 150})->addComponent<Probe>();
    auto* right = box(root, "R", {1000, 200}, {150, 150})->addComponent<Probe>();
    frame();
    down({200, 200}, 1);
    down({1000, 200}, 2);
    move({200, 250}, 1);
    move({1000, 250}, 2);
    up({200, 250}, 1);
    frame();
    EXPECT_EQ(left->seen, "down begin move end up ");
    EXPECT_EQ(right->seen, "down begin move ");
}

TEST_F(Toolkit, ButtonCallsItsPersistentCallsAndReportsABrokenOneOnce) {
    SceneObject* root = canvasObject();
    SceneObject* target = world->createObject("Target");
    auto* counter = target->addComponent<Counter>();
    SceneObject* b = box(root, "B", {100, 100}, {80, 80});
    b->addComponent<Image>();
    auto* button = b->addComponent<Button>();
    PersistentCall ok;
    ok.target = target;
    ok.component = "ToolkitCounter";
    ok.method = "HitWith";
    ok.argument.type = CallArgumentType::Int;
    ok.argument.intValue = 7;
    PersistentCall broken = ok;
    broken.method = "Missing";
    PersistentCall noTarget;
    noTarget.method = "Hit";
    button->onClick = {broken, noTarget, ok};
    frame();
    for (int i = 0; i < 2; ++i) {
        down({100, 100});
        up({100, 100});
        frame();
    }
    EXPECT_EQ(counter->hits, 2);
    EXPECT_EQ(counter->last, 7);
    EXPECT_EQ(linesWith("/UiRoot/B:Button.onClick[0]"), 1);
    EXPECT_EQ(linesWith("has no target"), 1);
    button->interactable = false;
    down({100, 100});
    up({100, 100});
    frame();
    EXPECT_EQ(counter->hits, 2);
}

TEST_F(Toolkit, SliderFollowsThePointerAndFillsItsImageAndMovesItsKnob) {
    SceneObject* root = canvasObject();
    SceneObject* s = box(root, "S", {400, 100}, {200, 20});
    auto* fill = box(s, "Fill", {400, 100}, {200, 20})->addComponent<Image>();
    SceneObject* knob = box(s, "Knob", {400, 100}, {16, 30});
    auto* slider = s->addComponent<Slider>();
    slider->fill = fill;
    slider->knob = knob->getComponent<LayoutRect>();
    frame();
    EXPECT_NEAR(layout::rectOf(*knob).center().x, 300.0f, 1e-3f);  // at the start's value, 0
    down({350, 100});
    frame();
    EXPECT_NEAR(slider->value, 0.25f, 1e-4f);
    // The knob's centre sits at the value along the slider, its own size and height kept.
    EXPECT_NEAR(layout::rectOf(*knob).center().x, 350.0f, 1e-3f);
    EXPECT_NEAR(layout::rectOf(*knob).center().y, 100.0f, 1e-3f);
    EXPECT_NEAR(layout::rectOf(*knob).size.x, 16.0f, 1e-3f);
    move({600, 100});  // beyond the end: kept at 1
    up({600, 100});
    frame();
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
    EXPECT_NEAR(layout::rectOf(*knob).center().x, 500.0f, 1e-3f);
    slider->setValue(0.5f);  // a value set from code moves it too
    EXPECT_NEAR(layout::rectOf(*knob).center().x, 400.0f, 1e-3f);
}

TEST_F(Toolkit, APressMadeOnTheOldSceneNeverActsOnTheSceneLoadedInItsPlace) {
    // Input waits for the next frame's input phase, and a single-mode scene load comes first in
    // that phase: a press the player made on the old scene must not press, drag or click what
    // the new one has in the same place, whether the load came before the press was handled
    // (queued) or after (a finger held across the load). Once lifted, the next press reaches it.
    struct Case {
        const char* name;
        bool handledBeforeLoad;
    } cases[] = {{"press still queued at the load", false}, {"finger held across the load", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->destroyAllExceptKept();
        auto* old = box(canvasObject(), "Old", {200, 200}, {100, 100})->addComponent<Probe>();
        frame();
        down({200, 200});
        if (c.handledBeforeLoad) frame();
        EXPECT_EQ(old->seen, c.handledBeforeLoad ? "down " : "");
        world->destroyAllExceptKept();
        auto* fresh = box(canvasObject(), "New", {200, 200}, {100, 100})->addComponent<Probe>();
        frame();
        move({230, 200});  // well past the drag threshold
        frame();
        up({230, 200});
        frame();
        EXPECT_EQ(fresh->seen, "");
        down({200, 200});
        up({200, 200});
        frame();
        EXPECT_EQ(fresh->seen, "down up click ");
    }
}

TEST_F(Toolkit, APressDroppedForALoadEndsThePressItsPointerHeldBefore) {
    // A kept widget held by a finger: a press of that finger made before a load ends the held
    // press (as any new press does), and is not handed to the new scene.
    SceneObject* keptRoot = canvasObject();
    world->keepAcrossLoads(keptRoot);
    auto* kept = box(keptRoot, "Kept", {200, 200}, {100, 100})->addComponent<Probe>();
    frame();
    down({200, 200});
    frame();
    down({200, 200});
    world->destroyAllExceptKept();
    frame();
    up({200, 200});
    frame();
    EXPECT_EQ(kept->seen, "down up click ");
}

TEST_F(Toolkit, ScrollViewThumbSpringsBackOrNeverLeavesWhenStopped) {
    SceneObject* root = canvasObject();
    SceneObject* view = box(root, "View", {300, 300}, {200, 200});
    view->addComponent<Image>();
    auto* thumb = box(view, "Thumb", {300, 300}, {100, 100})->getComponent<LayoutRect>();
    auto* sv = view->addComponent<ScrollView>();
    sv->content = thumb;
    frame();
    drag({300, 300}, {300, 380});
    // Spring: the thumb follows, less than the finger once beyond its bounds.
    EXPECT_GT(sv->contentOffset().y, 20.0f);
    EXPECT_LT(sv->contentOffset().y, 80.0f);
    up({300, 380});
    frame();
    for (int i = 0; i < 12; ++i) frame();  // 0.2 s
    EXPECT_NEAR(glm::length(sv->contentOffset()), 0.0f, 1e-3f);

    sv->edgeRule = EdgeRule::Stop;
    drag({300, 300}, {380, 300});
    EXPECT_NEAR(glm::length(sv->contentOffset()), 0.0f, 1e-3f);
    up({380, 300});
    frame();
}

TEST_F(Toolkit, DrawListShowsVisibleWidgetsBackToFrontInScreenPixels) {
    setScreenSize({2560, 1440});  // scale 2
    SceneObject* root = canvasObject();
    SceneObject* bar = box(root, "Bar", {200, 100}, {100, 20});
    auto* im = bar->addComponent<Image>();
    im->picture = "textures/ui/bar_fill.png";
    im->setFill(0.4f);
    auto* t = box(bar, "Label", {200, 100}, {100, 20})->addComponent<Text>();
    t->text = "HP";
    t->fontSize = 20;
    box(root, "Hidden", {0, 0}, {10, 10})->addComponent<Image>()->object()->setActive(false);
    auto* off = box(root, "Off", {0, 0}, {10, 10})->addComponent<Image>();
    off->setEnabled(false);
    const auto list = widgets::drawList(*root->getComponent<Canvas>());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, WidgetDraw::Kind::Image);
    EXPECT_EQ(list[0].picture, "textures/ui/bar_fill.png");
    EXPECT_FLOAT_EQ(list[0].fillAmount, 0.4f);
    EXPECT_FLOAT_EQ(list[0].rect.x, 300.0f);             // (200 - 50) * 2
    EXPECT_FLOAT_EQ(list[0].rect.y, 1440.0f - 220.0f);   // top edge 110 * 2 from the bottom
    EXPECT_FLOAT_EQ(list[0].rect.width, 200.0f);
    EXPECT_EQ(list[1].text, "HP");
    EXPECT_FLOAT_EQ(list[1].pixelFontSize, 40.0f);
}

TEST_F(Toolkit, InputFieldCutsToItsLimitAndPassesItsTextToEndEditCalls) {
    SceneObject* root = canvasObject();
    auto* counter = world->createObject("Target")->addComponent<Counter>();
    SceneObject* f = box(root, "Name", {300, 300}, {300, 60});
    auto* shown = box(f, "Shown", {300, 300}, {300, 60})->addComponent<Text>();
    auto* field = f->addComponent<InputField>();
    field->textWidget = shown;
    field->characterLimit = 4;
    PersistentCall say;
    say.target = counter->object();
    say.method = "Say";  // no kind named: the first component that has it
    say.argument.type = CallArgumentType::Event;
    field->onEndEdit = {say};
    frame();
    down({300, 300});
    up({300, 300});
    frame();
    EXPECT_TRUE(field->focused);
    field->setText("荷花仙子来了");  // cut by characters, not bytes
    EXPECT_EQ(field->text, "荷花仙子");
    // While focused the caret follows the text, blinking twice a second of real time.
    EXPECT_EQ(shown->text, "荷花仙子|");
    EXPECT_EQ(field->text, "荷花仙子");
    frame(0.3f);
    EXPECT_EQ(shown->text, "荷花仙子|");
    frame(0.3f);
    EXPECT_EQ(shown->text, "荷花仙子");
    frame(0.5f);
    EXPECT_EQ(shown->text, "荷花仙子|");
    field->endEdit();
    EXPECT_FALSE(field->focused);
    EXPECT_EQ(shown->text, "荷花仙子");
    EXPECT_EQ(counter->said, "荷花仙子");
}

TEST_F(Toolkit, ASceneWithAMisspeltCallFieldIsRefusedNamingTheField) {
    restart(GAME_TEST_DIR "/widgets/assets");
    std::string error;
    ASSERT_TRUE(scenes->loadSceneList(error)) << error;
    EXPECT_FALSE(scenes->loadScene("BadCall", &error));
    EXPECT_NE(error.find("Button"), std::string::npos) << error;
    EXPECT_NE(error.find("onClick[0].methd"), std::string::npos) << error;
    EXPECT_EQ(world->rootCount(), 0u);
    ASSERT_TRUE(scenes->loadScene("GoodCall", &error)) << error;
    auto* b = world->findByPath("/Root/B")->getComponent<Button>();
    ASSERT_EQ(b->onClick.size(), 2u);
    EXPECT_EQ(b->onClick[1].argument.type, CallArgumentType::String);
    EXPECT_EQ(b->onClick[1].argument.stringValue, "hi");
    EXPECT_EQ(b->onClick[1].target.get(), world->findByPath("/Root"));
    EXPECT_EQ(b->onClick[0].argument.type, CallArgumentType::None);
}
