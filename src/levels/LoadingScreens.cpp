// The loading screens behind which stages change.
#include "levels/LoadingScreens.h"


#include "core/Log.h"
#include "core/Routine.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "gamestate/SaveNotice.h"
#include "levels/SpainPos.h"
#include "ui/Screens.h"
#include "ui/StagePanels.h"
#include "physics/Physics.h"
#include "player/Player.h"
#include "scene/SceneManager.h"

namespace loading {
namespace {

void reportOnce(const std::string& line) { eng::log().once(eng::LogLevel::Error, line); }

// Turns whole percent into the slider's fraction: 37 becomes 0.37. A bar that is gone is skipped,
// so the load still runs to its end.
void showPercent(eng::Ref<eng::Slider>& bar, int percent) {
    if (eng::Slider* s = bar.get()) s->setValue(float(percent) / 100.0f);
}

void hidePanel(eng::Ref<eng::Slider>& bar) {
    if (eng::Slider* b = bar.get())
        if (eng::SceneObject* panel = b->object()->parent()) panel->setActive(false);
}

// A stage that could not load (its file bad or missing, or on the page its files never came):
// the scene shown stays, and the menu, which stepped aside for the loading screen, comes back
// with the stage panel as it was, so that Start tries again; a line says what happened.
constexpr const char* kNotLoaded = "StageNotLoaded";

void backFromFailedLoad(eng::World& world) {
    if (UIMMai* menu = UIMMai::menu.get())
        if (!menu->object()->activeSelf()) menu->object()->setActive(true);
    showNotice(world, kNotLoaded, "the stage could not load: try it again");
}

// The bar counts up one percent a frame behind the load's progress; the scene takes over once
// the bar is full, after the panel (the bar's parent) has been hidden.
eng::Routine loadScene(eng::World& world, Screen s, std::shared_ptr<eng::AsyncLoad> load) {
    int target = 0;
    int shown = 0;
    showPercent(s.bar, 0);  // (a load tried again starts from nothing, not from the last one's full bar)
    while (load->progress() < 0.9f && !load->isDone()) {
        target = int(load->progress() * 100.0f);
        while (shown < target) {
            showPercent(s.bar, ++shown);
            co_await eng::endOfFrame();
        }
        co_await eng::endOfFrame();
    }
    // A later scene change went ahead of this one: the bar closes (left up, it would cover every
    // later scene and take the taps meant for the HUD), unless the screen has a newer load of its
    // own under way behind it.
    if (load->dropped()) {
        if (!s.load || s.load == load || s.load->isDone()) hidePanel(s.bar);
        co_return;
    }
    target = 100;
    while (shown < target) {
        showPercent(s.bar, ++shown);
        co_await eng::endOfFrame();
    }
    load->setAllowActivation(true);
    if (load->failed()) {
        eng::log().error("the loading screen could not load scene \"" + load->sceneName() + "\": " + load->error());
        s.loadedLast.clear();
        backFromFailedLoad(world);
    }
    if (eng::Slider* bar = s.bar.get())
        if (eng::SceneObject* panel = bar->object()->parent()) panel->setActive(false);
}

}  // namespace

void shown(eng::Component& owner, Screen s) {
    const std::string where = owner.kindName() + " on \"" + owner.object()->path() + "\"";
    SpainPos* holder = SpainPos::ScenePos.get();
    if (!holder) return reportOnce(where + ": SpainPos.ScenePos is not there: no scene to change to");
    const std::string next = holder->nextScene;
    if (next.empty()) {
        // Left up, the overlay would cover the stage for good: said, and it hides again.
        eng::log().error(where + ": the next scene's name is empty: nothing loads");
        return hidePanel(s.bar);
    }
    eng::SceneManager* scenes = owner.world().module<eng::SceneManager>();
    // A screen that has loaded nothing yet takes the scene it came up in as the one loaded last
    // (one overlay serves every stage, each opened first or later).
    if (s.loadedLast.empty() && scenes) s.loadedLast = scenes->activeScene();
    // The scene loaded last counts only while it is the scene in force: a scene changed to in
    // another way (a script, a test) is loaded again rather than taken for the one on screen.
    const bool alreadyThere = next == s.loadedLast && (!scenes || scenes->activeScene() == next);
    if (!alreadyThere) {
        if (!scenes) return reportOnce(where + ": no scene manager: scene \"" + next + "\" cannot load");
        if (!scenes->hasScene(next)) {
            eng::log().error(where + ": scene \"" + next + "\" is not in the scene list: nothing loads");
            return hidePanel(s.bar);
        }
        hideNotice(owner.world(), kNotLoaded);  // tried again: what the last try said is over
        s.load = scenes->loadSceneAsync(next);
        s.load->setAllowActivation(false);
        s.loadedLast = next;
        owner.startRoutine(loadScene(owner.world(), s, s.load));
        return;
    }
    // The target is the scene already loaded: back to its start point, nothing loads, and the
    // panel hides again (left shown, no later showing could enable the screen again).
    hidePanel(s.bar);
    Player* p = Player::_Player.get();
    if (!p) return reportOnce(where + ": there is no player to put back on the start point");
    eng::SceneObject* start = holder->pos.empty() ? nullptr : holder->pos[0].get();
    if (!start) return reportOnce(where + ": SpainPos on \"" + holder->object()->path() + "\" has no spawn point 0");
    p->object()->setPosition(start->position());
    if (eng::Body* b = p->rgbd.get()) b->setVelocity(eng::Vec3(0.0f));
    stageArrived();  // back on the start of the stage shown: a new run of it
}

}  // namespace loading

// ---- UIProgressBar -----------------------------------------------------------------------------

void UIProgressBar::onCreate() { proSlid = object()->getComponent<eng::Slider>(); }

// The braces bind references to this component's own fields, so what the shared code writes to
// cname and load_ is still there at the next showing.
void UIProgressBar::onEnabled() { loading::shown(*this, {proSlid, cname, load_}); }

void UIProgressBar::bind(eng::ClassBuilder<UIProgressBar>& c) {
    c.field("proSlid", &UIProgressBar::proSlid);
    c.staticField("scname", &UIProgressBar::scname);
    c.field("cname", &UIProgressBar::cname);
}

// ---- UIChangmapPb ------------------------------------------------------------------------------

void UIChangmapPb::onCreate() { _progress = object()->getComponent<eng::Slider>(); }

void UIChangmapPb::onEnabled() {
    eng::log().info("执行换地图");
    loading::shown(*this, {_progress, cname, load_});
}

void UIChangmapPb::bind(eng::ClassBuilder<UIChangmapPb>& c) {
    c.field("_progress", &UIChangmapPb::_progress);
    c.staticField("scname", &UIChangmapPb::scname);
    c.field("cname", &UIChangmapPb::cname);
}
