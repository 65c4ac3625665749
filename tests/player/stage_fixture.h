#pragma once
// A fresh run in the test stage: a runtime (physics and all), the stage loaded on its own,
// the backpack and the route record emptied. Steps are 0.02 s, one fixed step a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "register_game.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "input/Keys.h"
#include "levels/LevelM.h"
#include "player/Player.h"
#include "player/UIYG.h"
#include "ui/UIHead.h"
#include "ui/UIManger.h"
#include "ui/UISMain.h"

struct StageFixture : ::testing::Test {
    StageFixture() {
        eng::timeState() = eng::TimeState{};
        capture = std::make_shared<eng::CaptureSink>();
        eng::log().addSink(capture);
        Player::pk = packet();
        LevelM::zui.clear();
        UIYG::Move = false;
        UIYG::dir = eng::Vec3(0.0f);
        eng::keys::releaseAll();
        session = std::make_unique<eng::Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        std::string error;
        EXPECT_TRUE(session->start("TestStage", &error)) << error;
        steps(10);  // started and standing
        player = Player::_Player.get();
        EXPECT_NE(player, nullptr);
    }
    ~StageFixture() override {
        session.reset();
        eng::log().removeSink(capture);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) session->world().frame(0.02f);
    }
    eng::SceneObject* find(const std::string& path) { return session->world().findByPath(path); }
    int state() { return player->amt->getInt("State"); }
    bool defeatShown() { return UIManger::M->UIZhongShang->activeSelf(); }
    int logged(const std::string& text) {
        int n = 0;
        for (auto& l : capture->lines()) n += l.find(text) != std::string::npos;
        return n;
    }
    /// Puts the player somewhere at once, at rest.
    void place(eng::Vec3 p) {
        player->object()->setPosition(p);
        player->rgbd->setVelocity(eng::Vec3(0.0f));
    }

    std::shared_ptr<eng::CaptureSink> capture;
    std::unique_ptr<eng::Runtime> session;
    Player* player = nullptr;
};
