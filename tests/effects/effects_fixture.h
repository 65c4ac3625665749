#pragma once
// A runtime (its world has a render scene, so there is a main camera) on the game's assets, with
// the log captured; helpers to make objects and run frames.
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
#include "runtime/Runtime.h"

struct EffectsFixture : ::testing::Test {
    EffectsFixture() {
        eng::timeState() = eng::TimeState{};
        capture = std::make_shared<eng::CaptureSink>();
        eng::log().addSink(capture);
        runtime = std::make_unique<eng::Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        world = &runtime->world();
    }
    ~EffectsFixture() override {
        runtime.reset();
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
    std::unique_ptr<eng::Runtime> runtime;
    eng::World* world = nullptr;
};
