#pragma once
// A fresh run in stage 1: a game session, the stage loaded on its own (its own UI manager and
// boss bar), the black warrior's class-wide pool emptied. Steps are 0.02 s, one fixed step a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "register_game.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "enemies/BosB.h"
#include "input/Keys.h"
#include "levels/LevelM.h"
#include "player/Player.h"
#include "player/UIYG.h"
#include "ui/UIBos.h"
#include "ui/UIManger.h"

/// Counts what enters the collider on its own object (put on the player's hit volume).
struct EntryLog : eng::Component, eng::ContactListener {
    std::vector<std::string> tags;  // the other side's tag, one per entry
    void onOverlapBegin(const eng::Contact& c) override { tags.push_back(c.tag); }
};

struct Stage1Fixture : ::testing::Test {
    Stage1Fixture() {
        eng::timeState() = eng::TimeState{};
        capture = std::make_shared<eng::CaptureSink>();
        eng::log().addSink(capture);
        Player::pk = packet();
        LevelM::zui.clear();
        UIYG::Move = false;
        UIYG::dir = eng::Vec3(0.0f);
        eng::keys::releaseAll();
        BosHws::zdq.clear();
        session = std::make_unique<eng::Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        std::string error;
        EXPECT_TRUE(session->start("Stage1", &error)) << error;
        steps(10);
        player = Player::_Player.get();
        EXPECT_NE(player, nullptr);
    }
    ~Stage1Fixture() override {
        session.reset();
        eng::log().removeSink(capture);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) session->world().frame(0.02f);
    }
    void seconds(float s) { steps(int(s / 0.02f + 0.5f)); }
    eng::SceneObject* find(const std::string& path) { return session->world().findByPath(path); }
    /// Into the arena: the player on the boss position, the boss switched on and started.
    BosHws* enterArena() {
        player->Guandi();
        find("/Boss")->setActive(true);
        steps(1);
        return find("/Boss")->getComponent<BosHws>();
    }
    int logged(const std::string& text) {
        int n = 0;
        for (auto& l : capture->lines()) n += l.find(text) != std::string::npos;
        return n;
    }
    int playerState() { return player->amt->getInt("State"); }
    /// The player's hit volume with an EntryLog on it; health full and no regeneration, so that
    /// every hit shows exactly.
    EntryLog* watchHits() {
        eng::SceneObject* hit = find("/Player/Hitbox");
        EXPECT_NE(hit, nullptr);
        EXPECT_EQ(player->hitVolume.get(), hit ? hit->getComponent<eng::Collider>() : nullptr);
        player->ccc2 = 1 << 30;
        player->pd.curBlood = player->pd.blood;
        return hit ? hit->addComponent<EntryLog>() : nullptr;
    }

    std::shared_ptr<eng::CaptureSink> capture;
    std::unique_ptr<eng::Runtime> session;
    Player* player = nullptr;
};
