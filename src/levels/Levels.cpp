// The spawn holder, level markers, map-change volumes and the map-change overlay.

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "gamestate/Gsen.h"
#include "levels/LevelM.h"
#include "levels/LoadingScreens.h"
#include "levels/MapChangeMap.h"
#include "levels/SpainPos.h"
#include "levels/UIMapChange.h"
#include "player/PanelLink.h"
#include "player/Player.h"
#include "ui/StagePanels.h"
#include "ui/UIManger.h"

namespace {
void reportOnce(const std::string& line) { eng::log().once(eng::LogLevel::Error, line); }
}  // namespace

// ---- SpainPos -------------------------------------------------------------------------------------

void SpainPos::onCreate() { ScenePos = this; }

void SpainPos::onStart() {
    const std::string where = "SpainPos on \"" + object()->path() + "\"";
    if (world().layers().indexOf("dimian") < 0)
        reportOnce(where + ": the stage has no layer named \"dimian\": the player has no ground to land on");
    SpainPos* holder = ScenePos.get();
    if (!holder) return;
    // The game state's spawn points and boss are the stage's: the revival at the start and
    // the restart read them there, and the first scene's would lead nowhere after a change.
    if (Gsen* g = Gsen::gse.get()) {
        g->chusheng = holder->pos;
        g->bos = holder->bos;
    }
    // A run's clear time counts from here, not from the button that asked for the stage.
    stageArrived();
    Player* p = Player::_Player.get();
    if (!p) return reportOnce(where + ": there is no player to place");
    if (holder->pos.empty()) return reportOnce(where + ": no spawn points (pos is empty): the player stays where it is");
    std::int32_t i = holder->a;
    if (i < 0 || static_cast<size_t>(i) >= holder->pos.size()) {
        reportOnce(where + ": start index a = " + std::to_string(i) + " is outside its " +
                   std::to_string(holder->pos.size()) + " spawn points: the first one is used");
        i = 0;
    }
    eng::SceneObject* point = holder->pos[size_t(i)].get();
    if (!point) return reportOnce(where + ": spawn point " + std::to_string(i) + " is empty");
    // A scene's start is a run's start: what the last scene left on the player (the arena's
    // weightlessness, the controls and the view a victory took) goes, as a restart does. The
    // results panel's "next run" restarted her; its "menu" and the pause's did not.
    if (p->guandi || !p->camMove || p->moving) {
        p->moving = false;
        p->chushi();
    }
    p->object()->setPosition(point->position());
    // Facing the stage's way ahead, as the spawn point does, the view level: the heading the
    // last stage left would face any way (a wall, the way back).
    p->object()->setRotation(point->rotation());
    if (eng::SceneObject* z = p->zdd.get()) z->setLocalEuler(eng::Vec3(0.0f, z->localEuler().y, z->localEuler().z));
    if (eng::Body* b = p->rgbd.get()) b->setVelocity(eng::Vec3(0.0f));
}

void SpainPos::bind(eng::ClassBuilder<SpainPos>& c) {
    c.field("test", &SpainPos::test);
    c.field("a", &SpainPos::a);
    c.staticField("ScenePos", &SpainPos::ScenePos);
    c.field("pos", &SpainPos::pos);
    c.field("transformbos", &SpainPos::transformbos);
    c.field("transformbosspain", &SpainPos::transformbosspain);
    c.field("nextScene", &SpainPos::nextScene);
    c.field("bos", &SpainPos::bos);
}

// ---- LevelM ---------------------------------------------------------------------------------------

void LevelM::onStart() {
    // The record is static and shared by all markers, so it is only made when empty; a marker that
    // starts later must not wipe ids already recorded.
    if (zui.empty()) zui.assign(4, 0);
}

void LevelM::onOverlapBegin(const eng::Contact& c) {
    if (c.tag != "Player") return;
    // Also done here, so that the four slots exist even if the list is empty when a marker is
    // touched.
    if (zui.empty()) zui.assign(4, 0);
    if (zu < 0 || zu > 3) {
        return reportOnce("LevelM on \"" + object()->path() + "\": group " + std::to_string(zu) +
                          " is outside 0 to 3: the marker is ignored");
    }
    // Touching another marker of the same group overwrites the earlier id, so the latest one
    // counts. The group was checked above because it is the index here.
    zui[size_t(zu)] = id;
    if (zu != 3) return;
    // Touching group 1 id 1, group 2 id 2 and then group 3 id 2 leaves 1, 2, 2 in slots 1 to 3 and
    // passes. Slot 0 is recorded but not compared, and the order in which groups 1 and 2 were
    // touched does not matter.
    if (zui[1] == 1 && zui[2] == 2 && zui[3] == 2) return;  // the right route
    SpainPos* holder = SpainPos::ScenePos.get();
    Player* p = Player::_Player.get();
    if (!holder || holder->pos.empty() || !p)
        return reportOnce("LevelM on \"" + object()->path() + "\": a wrong route, but no spawn point to send the player to");
    // The result is used directly as an index, which relies on range leaving out its upper bound.
    const int i = world().random().range(0, int(holder->pos.size()));
    // An empty slot in pos leaves the player where it is, with its speed unchanged.
    if (eng::SceneObject* point = holder->pos[size_t(i)].get()) {
        p->object()->setPosition(point->position());
        if (eng::Body* b = p->rgbd.get()) b->setVelocity(eng::Vec3(0.0f));
    }
}

void LevelM::bind(eng::ClassBuilder<LevelM>& c) {
    c.staticField("zui", &LevelM::zui);
    c.staticField("zz", &LevelM::zz);
    c.field("zu", &LevelM::zu);
    c.field("id", &LevelM::id);
}

// ---- MapChangeMap -------------------------------------------------------------------------------

void MapChangeMap::onOverlapBegin(const eng::Contact& c) {
    // Only the player walks through a gate: the player's own attack bullets, a boss's bullets
    // or anything else the volume touches change no map.
    if (c.tag != "Player") return;
    if (UIManger* m = panels::manager("MapChangeMap (the map change)")) m->mapchange(nextMap);
}

void MapChangeMap::bind(eng::ClassBuilder<MapChangeMap>& c) {
    c.field("objectID", &MapChangeMap::objectID);
    c.field("nextMap", &MapChangeMap::nextMap);
}

// ---- UIMapChange --------------------------------------------------------------------------------

void UIMapChange::handOver() {
    // Without a holder, scname keeps whatever an earlier hand-over wrote.
    SpainPos* holder = SpainPos::ScenePos.get();
    if (!holder) return reportOnce("UIMapChange: SpainPos.ScenePos is not there: no next scene to hand on");
    UIProgressBar::scname = holder->nextScene;  // the loading screen's target
}

void UIMapChange::onStart() {
    // Setting uimap opens the gate in onEnabled, so later showings hand over the scene current at
    // that time.
    uimap = this;
    auto images = object()->getComponentsInTree<eng::Image>(false);
    if (!images.empty()) pr = images.front();
    handOver();
}

void UIMapChange::onEnabled() {
    if (uimap) handOver();  // the first time, start does it
}

void UIMapChange::bind(eng::ClassBuilder<UIMapChange>& c) {
    c.field("pr", &UIMapChange::pr);
    c.staticField("uimap", &UIMapChange::uimap);
    c.field("uipb", &UIMapChange::uipb);
    c.method("prchanger", &UIMapChange::prchanger);
}
