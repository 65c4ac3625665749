#pragma once
// A world with a render scene (so there is a main camera), the game's classes registered, the
// asset folder set and the log captured; helpers to make objects and run frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "register_game.h"
#include "render/Camera.h"
#include "render/RenderScene.h"
#include "scene/Resources.h"

struct EffectsFixture : ::testing::Test {
    EffectsFixture() {
        registerGameTypes();
        eng::timeState() = eng::TimeState{};
        eng::resources::setRoot(GAME_ASSET_DIR);
        capture = std::make_shared<eng::CaptureSink>();
        eng::log().addSink(capture);
        world = std::make_unique<eng::World>();
        scene = std::make_unique<eng::RenderScene>(*world);
    }
    ~EffectsFixture() override {
        while (world->rootCount()) world->destroyNow(world->rootAt(world->rootCount() - 1));
        scene.reset();
        world.reset();
        eng::log().removeSink(capture);
    }
    eng::SceneObject* object(const std::string& name, eng::SceneObject* parent = nullptr) {
        return world->createObject(name, parent);
    }
    eng::Camera* mainCamera(eng::Vec3 at = eng::Vec3(0.0f)) {
        eng::SceneObject* o = object("Camera");
        o->setPosition(at);
        auto* c = o->addComponent<eng::Camera>();
        c->isMain = true;
        return c;
    }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world->frame(dt);
    }
    /// Lines of the log since the fixture began that contain `text`.
    int logged(const std::string& text) const {
        int n = 0;
        for (const std::string& l : capture->lines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::shared_ptr<eng::CaptureSink> capture;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<eng::RenderScene> scene;
};
