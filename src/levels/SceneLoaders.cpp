// The simple scene loaders, the scene clock line and the stage's bounds.
#include "levels/SceneLoaders.h"

#include <ctime>
#include <iomanip>
#include <sstream>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "gamestate/Gsen.h"
#include "levels/UIMapChange.h"
#include "player/Player.h"
#include "scene/SceneManager.h"

// ---- SceneManger1 ---------------------------------------------------------------------------

void SceneManger1::onStart() {
    if (!GSceneManger) GSceneManger = this;
}

void SceneManger1::SceneChange1() {
    SceneManger1* m = GSceneManger.get();
    if (!m) return eng::log().error("SceneManger1.SceneChange1: there is no scene loader");
    m->startRoutine(m->LoadYourAsyncScene(m->sceneName));
}

void SceneManger1::SceneChange1(std::string) { SceneChange1(); }

eng::Routine SceneManger1::LoadYourAsyncScene(std::string na) {
    eng::SceneManager* sm = world().module<eng::SceneManager>();
    if (!sm || !sm->hasScene(na)) {
        eng::log().error("SceneManger1: scene \"" + na + "\" is not in the scene list: nothing loads");
        co_return;
    }
    auto load = sm->loadSceneAsync(na);
    while (!load->isDone()) {
        if (UIMapChange* m = UIMapChange::uimap.get()) m->prchanger(load->progress());
        co_await eng::endOfFrame();
    }
}

void SceneManger1::bind(eng::ClassBuilder<SceneManger1>& c) {
    c.staticField("GSceneManger", &SceneManger1::GSceneManger);
    c.field("sceneName", &SceneManger1::sceneName);
    c.staticMethod("SceneChange1", eng::overload<>(&SceneManger1::SceneChange1));
    c.staticMethod("SceneChange1", eng::overload<std::string>(&SceneManger1::SceneChange1));
    c.staticMethod("SceneChange1", eng::overload<int>(&SceneManger1::SceneChange1));
}

// ---- Scene ----------------------------------------------------------------------------------

std::string Scene::line(Clock::time_point start, Clock::time_point stop) {
    auto text = [](Clock::time_point t) {
        const std::time_t tt = Clock::to_time_t(t);
        std::tm tm{};
        gmtime_r(&tt, &tm);
        std::ostringstream o;
        o << std::put_time(&tm, "%m/%d/%Y %H:%M:%S");
        return o.str();
    };
    // The elapsed time as [-][d.]hh:mm:ss[.fffffff].
    auto ticks = std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(stop - start).count();
    std::ostringstream e;
    if (ticks < 0) {
        e << '-';
        ticks = -ticks;
    }
    const long long secs = ticks / 10000000, frac = ticks % 10000000;
    const long long d = secs / 86400, h = secs / 3600 % 24, m = secs / 60 % 60, s = secs % 60;
    if (d) e << d << '.';
    e << std::setfill('0') << std::setw(2) << h << ':' << std::setw(2) << m << ':' << std::setw(2) << s;
    if (frac) e << '.' << std::setw(7) << frac;
    return text(start) + text(stop) + e.str();
}

eng::Routine Scene::sssss() {
    co_await eng::waitSeconds(5.0f);
    sceneStopDtime = Clock::now();
    eng::log().info(line(sceneStartDtime, sceneStopDtime));
}

void Scene::bind(eng::ClassBuilder<Scene>& c) {
    c.field("time", &Scene::time);
    c.field("curtime", &Scene::curtime);
    c.field("g", &Scene::g);
    c.field("a", &Scene::a);
    c.field("SceneName", &Scene::SceneName);
    c.method("AfertR", &Scene::AfertR);
}

void SceManger::bind(eng::ClassBuilder<SceManger>& c) { c.method("LoadSence", &SceManger::LoadSence); }

// ---- StageBounds ----------------------------------------------------------------------------

void StageArea::bind(eng::ClassBuilder<StageArea>& c) {
    c.field("min", &StageArea::min);
    c.field("max", &StageArea::max);
}

bool StageBounds::inside(const eng::Vec3& p) const {
    for (const StageArea& a : areas)
        if (p.x >= a.min.x && p.y >= a.min.y && p.z >= a.min.z && p.x <= a.max.x && p.y <= a.max.y && p.z <= a.max.z)
            return true;
    return areas.empty();
}

void StageBounds::onStep() {
    Player* p = Player::_Player.get();
    if (!p) return;
    const eng::Vec3 at = p->object()->position();
    if (inside(at)) return;
    // Off the side or the end (still at a height some area has): the edge holds her, as a wall
    // would, in the area nearest to her, also while a hit's knock-back has the controls (it pushed
    // her off the floor's end into the void); walking out of the back of an arena no longer sends
    // her back to the start without a word.
    const StageArea* nearest = nullptr;
    float best = 0.0f;
    for (const StageArea& a : areas) {
        if (at.y < a.min.y || at.y > a.max.y) continue;
        const eng::Vec3 c = glm::clamp(at, a.min, a.max);
        const float d = glm::length(c - at);
        if (!nearest || d < best) {
            nearest = &a;
            best = d;
        }
    }
    if (nearest) {
        p->object()->setPosition(glm::clamp(at, nearest->min, nearest->max));
        if (eng::Body* b = p->rgbd.get()) b->setVelocity(eng::Vec3(0.0f));
        return;
    }
    // Only a player in control goes back to the start: the dead, and the victory walk the game
    // steers, stay where they are.
    if (!p->camMove) return;
    eng::log().warning("Player left the stage's bounds on \"" + object()->path() + "\" at (" + std::to_string(at.x) +
                       ", " + std::to_string(at.y) + ", " + std::to_string(at.z) + "): put back on the start point");
    // The whole reset to the start: arena mode off, gravity on, at rest.
    p->chushi1();
}

void StageBounds::bind(eng::ClassBuilder<StageBounds>& c) {
    c.field("areas", &StageBounds::areas);
    c.method("inside", &StageBounds::inside);
}
