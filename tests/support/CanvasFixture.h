#pragma once
// A runtime (world, widgets and the other modules) with pointer input in canvas points (y up from
// the bottom of a 1280x720 screen), and helpers to build a small canvas in code: what the widget
// toolkit's tests (engine alone) and the game's screen tests (with the game's types) start from.
//
//   struct Toolkit : CanvasFixture {};                                        // engine alone
//   struct UiFixture : CanvasFixture { UiFixture() : CanvasFixture(&registerGameTypes) {} };
//   TEST_F(Toolkit, ...) { auto* c = canvasObject(); auto* b = box(c, "B", {100, 100}, {50, 20});
//                          drag({100, 100}, {140, 100}); up({140, 100}); frame(); ... }
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "widgets/Canvas.h"
#include "widgets/Layout.h"
#include "widgets/WidgetsModule.h"

struct CanvasFixture : ::testing::Test {
    /// `registerGame`: the game's registration hook for the runtimes it makes, or none for a
    /// runtime of the engine alone.
    explicit CanvasFixture(void (*registerGame)() = nullptr) : registerGame_(registerGame) {
        eng::timeState() = eng::TimeState{};
        eng::setScreenSize({1280, 720});
        capture = std::make_shared<eng::CaptureSink>();
        eng::log().addSink(capture);
        restart(GAME_ASSET_DIR);
    }
    /// A new runtime on the asset folder `assets` (the old one is torn down first).
    void restart(const std::string& assets) {
        runtime.reset();
        runtime = std::make_unique<eng::Runtime>(assets, registerGame_);
        world = &runtime->world();
        scenes = &runtime->scenes();
        ui = &runtime->widgets();
    }
    ~CanvasFixture() override {
        runtime.reset();
        eng::log().removeSink(capture);
    }
    /// Reads the scene list and loads the first scene, "Main".
    void loadMain() {
        std::string error;
        ASSERT_TRUE(scenes->loadSceneList(error)) << error;
        ASSERT_TRUE(scenes->loadScene("Main", &error)) << error;
        frame();
    }
    eng::SceneObject* canvasObject(const char* name = "UiRoot") {
        eng::SceneObject* o = world->createObject(name);
        o->addComponent<eng::Canvas>();
        return o;
    }
    // An object with a rect of `size` whose centre sits at canvas point `centre` (anchored at the
    // parent's lower left corner).
    eng::SceneObject* box(eng::SceneObject* parent, const char* name, eng::Vec2 centre, eng::Vec2 size) {
        eng::SceneObject* o = world->createObject(name, parent);
        auto* r = o->addComponent<eng::LayoutRect>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->size = size;
        r->anchoredPosition = centre - eng::layout::rectOf(*parent).min;
        return o;
    }
    void frame(float dt = 1.0f / 60.0f) { world->frame(dt); }
    eng::Vec2 screen(eng::Vec2 canvasPoint) const { return {canvasPoint.x, 720.0f - canvasPoint.y}; }
    void down(eng::Vec2 p, int id = 0) { ui->queueDown(screen(p), id); }
    void move(eng::Vec2 p, int id = 0) { ui->queueMove(screen(p), id); }
    void up(eng::Vec2 p, int id = 0) { ui->queueUp(screen(p), id); }
    // Press at `from`, move to `to` over `steps` frames; the pointer stays down.
    void drag(eng::Vec2 from, eng::Vec2 to, int steps = 10) {
        down(from);
        for (int i = 1; i <= steps; ++i) {
            move(from + (to - from) * (float(i) / float(steps)));
            frame();
        }
    }
    int linesWith(const std::string& text) const {
        int n = 0;
        for (auto& l : capture->lines()) n += l.find(text) != std::string::npos;
        return n;
    }

    std::shared_ptr<eng::CaptureSink> capture;
    std::unique_ptr<eng::Runtime> runtime;
    eng::World* world = nullptr;
    eng::SceneManager* scenes = nullptr;
    eng::WidgetsModule* ui = nullptr;

private:
    void (*registerGame_)() = nullptr;
};
