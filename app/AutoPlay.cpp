// The automatic player's goals and its session (AutoPlay.h).
// Sections: helpers (what is shown where, turning); Goals: the frame's look at the screen, what is
// on the screen, budgets, a run's plan, fingers and keys, the screens (ad, defeat, victory,
// results, pause, bag, item, menu), the stage (walking, hazards, the fight); Session; the checked
// replay.

#include "AutoPlay.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "Invariants.h"
#include "animation/Animation.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "enemies/Bos.h"
#include "enemies/BosB.h"
#include "enemies/Boss.h"
#include "gamestate/Gsen.h"
#include "levels/SpainPos.h"
#include "player/Player.h"
#include "player/UIRYG.h"
#include "player/UIYG.h"
#include "render/FrameCapture.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "widgets/Button.h"
#include "widgets/Canvas.h"
#include "widgets/InputField.h"
#include "widgets/Layout.h"

namespace autoplay {

namespace {

using runinput::Event;
using K = Event::Kind;

constexpr int kMovePointer = 0;  // the left thumb
constexpr int kViewPointer = 1;  // the right thumb
constexpr int kTapPointer = 2;   // a finger for buttons

constexpr const char* kNames[] = {"Lian", "Mei", "Hana", "Ada", "Ren", "荷花", "Yuki", "Sora"};

eng::SceneObject* shownAt(eng::World& w, const std::string& path) {
    eng::SceneObject* o = w.findByPath(path);
    return o && o->activeInHierarchy() ? o : nullptr;
}

bool centreOf(eng::SceneObject& o, eng::Vec2& screen) {
    const eng::Canvas* canvas = eng::canvasOf(o);
    if (!canvas || !o.activeInHierarchy()) return false;
    screen = canvas->toScreen(eng::layout::rectOf(o).center());
    return true;
}

// The angle (degrees, about the world up) that turns `from` onto `to`, both horizontal.
float turnAngle(eng::Vec3 from, eng::Vec3 to) {
    from.y = to.y = 0.0f;
    if (glm::length(from) < 1e-4f || glm::length(to) < 1e-4f) return 0.0f;
    from = glm::normalize(from);
    to = glm::normalize(to);
    return std::atan2(from.z * to.x - from.x * to.z, glm::dot(from, to)) * 57.29578f;
}

}  // namespace

// The goal-following player. Each frame it looks at what the screen shows, in the order a person
// would (an ad over everything, the map change, the panels, the menu, the stage), and gives the
// input for it: at most one new tap a frame, with a reaction time between taps, and the two
// thumbs on the sticks while it plays.
class Goals {
public:
    Goals(eng::Runtime& session, Invariants& check, const Options& o, runinput::Recorder* recorder)
        : session_(session), check_(check), options_(o), recorder_(recorder), random_(o.seed ^ 0x5bd1e995u) {
        planRun();
    }

    bool done() const { return done_; }
    long runsDone() const { return runsDone_; }
    long run() const { return runsDone_ + 1; }

    std::vector<Event> next() {
        out_.clear();
        ++frame_;
        ++runFrames_;
        eng::World& w = session_.world();
        continueTap();
        if (wait_ > 0) --wait_;
        if (w.clears() != clears_) {
            // A scene load took away the sticks the thumbs pressed (or the press never reached
            // them): a person lifts the thumb and puts it down again on the new stick.
            clears_ = w.clears();
            thumbsOff();
        }
        // The screen in front, and how long it has been there.
        const std::string screen = screenName(w);
        if (screen != screen_) {
            // What the player saw, for --verbose.
            char b[200];
            const Player* p = Player::_Player.get();
            const eng::Vec3 at = p ? p->object()->position() : eng::Vec3(0.0f);
            const BosB* black = BosB::_Bosb.get();
            const Bos* skill = Bos::_bos.get();
            std::snprintf(b, sizeof b,
                          "autoplay: frame %ld, run %ld: %s (scene %s, player at %.1f %.1f %.1f, health %d, figure %.2f high, bosses %d/%d %d)",
                          frame_, run(), screen.c_str(), session_.scenes().activeScene().c_str(), double(at.x),
                          double(at.y), double(at.z), p ? p->pd.curBlood : 0, double(drawnHeight()), black ? black->CurBlood : -1,
                          black ? static_cast<int>(black->Jnstate) : -1,
                          skill ? skill->curblood : -1);
            eng::log().info(b);
            screen_ = screen;
            screenSince_ = eng::time::now();
            screenFrames_ = 0;
        }
        ++screenFrames_;
        if (screenFrames_ == 20) picture(w, screen);
        budgets(w);
        if (finishing_ > 0) {
            thumbsOff();
            if (--finishing_ == 0) done_ = true;
            return out_;
        }
        if (screen != "play" && screen != "arena") thumbsOff();
        if (screen != "results") resultsCounted_ = false;
        if (screen == "ad") onAd(w);
        else if (screen == "loading") onLoading();
        else if (screen == "defeat") onDefeat(w);
        else if (screen == "victory") onVictory(w);
        else if (screen == "results") onResults(w);
        else if (screen == "pause") onPause(w);
        else if (screen == "item") onItem(w);
        else if (screen == "bag") onBag(w);
        else if (screen == "menu") onMenu(w);
        else if (screen == "play" || screen == "arena") onStage(w, screen == "arena");
        if (screen != "menu" && holdingKey_) releaseKey();
        return out_;
    }

    /// Ends the current run's line.
    void printRun(const char* how) {
        std::string goals;
        for (const std::string& g : reached_) goals += (goals.empty() ? "" : ", ") + g;
        std::printf("autoplay: seed %" PRIu32 " run %ld %s after %ld frames (%.1f s of play); goals reached (%zu): %s\n",
                    options_.seed, run(), how, runFrames_, runSeconds(), reached_.size(), goals.c_str());
        for (const std::string& g : reached_) total_[g]++;
    }

    void printTotals() const {
        std::string goals;
        for (const auto& [g, n] : total_) goals += (goals.empty() ? "" : ", ") + g + " " + std::to_string(n);
        std::printf("autoplay: goals over the runs: %s\n", goals.c_str());
    }

private:
    // ---- what is on the screen --------------------------------------------------------------
    std::string screenName(eng::World& w) const {
        if (shownAt(w, "/Advertising/FullScreen")) return "ad";
        if (shownAt(w, "/Canvasz/changeMap")) return "loading";
        if (shownAt(w, "/Canvasz/DefeatPanel")) return "defeat";
        if (shownAt(w, "/Canvasz/VictoryPanel")) return "victory";
        if (shownAt(w, "/Canvasz/Results")) return "results";
        if (shownAt(w, "/Canvasz/PausePanel")) return "pause";
        if (shownAt(w, "/Canvasz/ItemDetail")) return "item";
        if (shownAt(w, "/Canvasz/Equipment")) return "bag";
        if (shownAt(w, "/MainMenu")) return "menu";
        Player* p = Player::_Player.get();
        if (!p || !shownAt(w, "/Canvasz/HUD")) return "other";
        if (p->moving || !p->camMove) return "victory walk";
        return p->guandi ? "arena" : "play";
    }

    // A picture of the screen met, when a folder for them was given and a window draws.
    void picture(eng::World& w, const std::string& screen) {
        if (options_.shots.empty()) return;
        eng::FrameCapturer* capturer = w.module<eng::FrameCapturer>();
        if (!capturer) return;
        char name[64];
        std::snprintf(name, sizeof name, "%04d-run%ld-", ++pictures_, run());
        std::string file = name + screen + ".png";
        std::replace(file.begin(), file.end(), ' ', '-');
        capturer->requestScreenshot((std::filesystem::path(options_.shots) / file).string());
    }

    double runSeconds() const { return eng::time::now() - runStart_; }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random_); }
    void reach(const std::string& goal) { reached_.insert(goal); }
    void react() { wait_ = 4 + pick(20); }  // a person's time between two taps

    // ---- budgets: no screen without a way out, no run that cannot end -----------------------
    void budgets(eng::World&) {
        const double on = eng::time::now() - screenSince_;
        // Game time stands still on a pause and behind an ad: count frames there too.
        const double limit = screen_ == "arena" ? options_.runSeconds : screen_ == "play" ? 300.0 : 90.0;
        const long frameLimit = 60L * 120;
        if (on > limit || (eng::time::scale() <= 0.0f && screenFrames_ > frameLimit))
            check_.fail("no way out: the screen \"" + screen_ + "\" has been up for " + std::to_string(int(on)) +
                        " s of play (" + std::to_string(screenFrames_) + " frames) while the player acted on it");
        if (runSeconds() > options_.runSeconds)
            check_.fail("a run that cannot end: run " + std::to_string(run()) + " has lasted " +
                        std::to_string(int(runSeconds())) + " s");
    }

    // ---- a run's plan -----------------------------------------------------------------------
    void planRun() {
        reached_.clear();
        runFrames_ = 0;
        runStart_ = eng::time::now();
        menuGoals_.clear();
        for (const char* g : {"language", "name", "about", "keys"})
            if (chance(0.6)) menuGoals_.push_back(g);
        std::shuffle(menuGoals_.begin(), menuGoals_.end(), random_);
        deathsLeft_ = pick(3);                 // 0, 1 or 2 deaths on purpose
        reviveHereFirst_ = chance(0.5);
        abandon_ = chance(0.12);               // back to the menu from the pause, mid-corridor
        abandonAtZ_ = -uniform(15.0f, 60.0f);
        pauseAtZ_ = chance(0.6) ? -uniform(5.0f, 90.0f) : 1e9f;
        bagAtZ_ = chance(0.7) ? -uniform(3.0f, 80.0f) : 1e9f;
        paused_ = bagged_ = false;
        lane_ = uniform(-6.0f, 6.0f);
        inStage_ = false;
        bossHealth_ = -1.0f;
    }

    void endRun(const char* how) {
        printRun(how);
        ++runsDone_;
        if (runsDone_ >= options_.runs) {
            finishing_ = 30;  // a last look at the screen the run ended on
        } else {
            planRun();
        }
    }

    // ---- fingers and keys ---------------------------------------------------------------------
    struct Thumb {
        bool held = false;
        eng::Vec2 at{0.0f};
    };

    void pointer(K kind, int id, eng::Vec2 at) {
        Event e;
        e.kind = kind;
        e.pointer = id;
        e.x = at.x;
        e.y = at.y;
        out_.push_back(e);
    }

    // Holds a stick with the thumb at `offset` (canvas units from its centre, y up).
    void stick(Thumb& t, int id, const char* path, eng::Vec2 offset) {
        eng::World& w = session_.world();
        eng::SceneObject* o = shownAt(w, path);
        const eng::Canvas* canvas = o ? eng::canvasOf(*o) : nullptr;
        if (!canvas) return thumbOff(t, id);
        const eng::Vec2 centre = eng::layout::rectOf(*o).center();
        if (!t.held) {
            t.held = true;
            t.at = canvas->toScreen(centre);
            pointer(K::PointerDown, id, t.at);
            return;  // the thumb moves off from the next frame on, as a finger does
        }
        const eng::Vec2 to = canvas->toScreen(centre + offset);
        if (glm::length(to - t.at) > 0.5f) {
            // A finger moves a bounded way in one frame.
            const eng::Vec2 step = to - t.at;
            const float most = 60.0f;
            t.at += glm::length(step) > most ? step * (most / glm::length(step)) : step;
            pointer(K::PointerMove, id, t.at);
        }
    }
    void thumbOff(Thumb& t, int id) {
        if (!t.held) return;
        t.held = false;
        pointer(K::PointerUp, id, t.at);
    }
    void thumbsOff() {
        thumbOff(move_, kMovePointer);
        thumbOff(view_, kViewPointer);
    }

    float stickRadius(const char* path) {
        eng::SceneObject* o = session_.world().findByPath(path);
        if (!o) return 40.0f;
        if (auto* s = o->getComponent<UIYG>()) return s->mRadius > 0 ? s->mRadius : 40.0f;
        if (auto* s = o->getComponent<UIRYG>()) return s->mRadius > 0 ? s->mRadius : 40.0f;
        return 40.0f;
    }

    // Taps a widget: down now, up after 0 to 3 frames (sometimes within the same frame).
    bool tap(const std::string& path) {
        if (tapping_ || wait_ > 0) return false;
        eng::SceneObject* o = shownAt(session_.world(), path);
        eng::Vec2 at;
        if (!o || !centreOf(*o, at)) return false;
        pointer(K::PointerDown, kTapPointer, at);
        tapAt_ = at;
        const int hold = chance(0.15) ? 0 : 1 + pick(3);
        if (hold == 0) {
            pointer(K::PointerUp, kTapPointer, at);
        } else {
            tapping_ = true;
            tapUpIn_ = hold;
        }
        react();
        return true;
    }
    void continueTap() {
        if (!tapping_) return;
        if (--tapUpIn_ > 0) return;
        pointer(K::PointerUp, kTapPointer, tapAt_);
        tapping_ = false;
    }

    void key(K kind, eng::Key k) {
        Event e;
        e.kind = kind;
        e.key = k;
        out_.push_back(e);
    }
    void releaseKey() {
        key(K::KeyUp, heldKey_);
        holdingKey_ = false;
    }
    void text(K kind, const std::string& s = "") {
        Event e;
        e.kind = kind;
        e.scene = s;
        out_.push_back(e);
        if (recorder_) recorder_->input(e);  // typed text reaches no observer
    }

    // ---- screens ------------------------------------------------------------------------------
    void onAd(eng::World&) {
        if (screenFrames_ > 20 + pick(60) && tap("/Advertising/FullScreen/Close")) reach("ad closed");
    }

    void onLoading() {}

    void onDefeat(eng::World&) {
        // A person looks at the fall for a moment (the death clip plays out) before choosing.
        if (screenFrames_ == 1) defeatWait_ = 30 + pick(150);
        if (screenFrames_ < defeatWait_) return;
        reach("death");
        const bool here = (reviveHereFirst_ ? revived_ % 2 == 0 : revived_ % 2 == 1);
        if (tap(here ? "/Canvasz/DefeatPanel/ReviveHere" : "/Canvasz/DefeatPanel/ReviveStart")) {
            reach(here ? "revive here" : "revive at start");
            ++revived_;
            dying_ = false;
        }
    }

    void onVictory(eng::World&) {
        reach("victory");
        if (screenFrames_ > 40) tap("/Canvasz/VictoryPanel/VictoryNext");
    }

    void onResults(eng::World&) {
        if (screenFrames_ < 30) return;
        if (resultsCounted_) return;
        reach("results");
        const bool next = chance(0.5);
        if (runsDone_ + 1 < options_.runs && !tap(next ? "/Canvasz/Results/NextRun" : "/Canvasz/Results/ResultsMenu"))
            return;
        // The last run's results are where the play ends.
        if (runsDone_ + 1 < options_.runs) reach(next ? "next run" : "back to menu");
        resultsCounted_ = true;
        endRun("won");
    }

    void onPause(eng::World& w) {
        reach("pause");
        if (shownAt(w, "/Canvasz/PausePanel/PauseSettings")) {
            if (!pauseLanguage_) {
                if (tap(languageButton("/Canvasz/PausePanel/PauseSettings/"))) {
                    pauseLanguage_ = true;
                    reach("language in the pause");
                }
            } else if (tap("/Canvasz/PausePanel/PauseSettings/SettingsClose")) {
                pauseLanguage_ = false;
                pauseSettingsDone_ = true;
            }
            return;
        }
        if (!pauseSettingsDone_ && chance(0.02) && tap("/Canvasz/PausePanel/PauseCard/PauseSettingsBtn")) return;
        if (screenFrames_ < 60) return;
        if (abandon_ && !abandoned_) {
            if (tap("/Canvasz/PausePanel/PauseCard/ToMenu")) {
                abandoned_ = true;
                reach("back to menu from the pause");
                endRun("left for the menu");
            }
            return;
        }
        if (tap("/Canvasz/PausePanel/PauseCard/Resume")) {
            reach("resume");
            pauseSettingsDone_ = false;
        }
    }

    std::string languageButton(const std::string& under) {
        static const char* langs[] = {"LangZhJ", "LangZhF", "LangEn", "LangJa", "LangKo"};
        return under + langs[pick(5)];
    }

    void onBag(eng::World& w) {
        reach("bag");
        if (screenFrames_ < 20) return;
        if (!bagItemTried_) {
            std::vector<std::string> cells;
            if (eng::SceneObject* grid = shownAt(w, "/Canvasz/Equipment/Grid"))
                for (size_t i = 0; i < grid->childCount(); ++i)
                    if (grid->child(i)->activeInHierarchy()) cells.push_back(grid->child(i)->path());
            bagItemTried_ = true;
            if (!cells.empty() && tap(cells[pick(static_cast<int>(cells.size()))])) return;
        }
        if (tap("/Canvasz/Equipment/EquipClose")) bagItemTried_ = false;
    }

    void onItem(eng::World&) {
        if (screenFrames_ < 20) return;
        static const char* choices[] = {"Use", "Slot0", "Slot1", "Discard", "DetailClose"};
        const int c = pick(5);
        if (tap(std::string("/Canvasz/ItemDetail/") + choices[c]))
            reach(c == 0 ? "item used" : c < 3 ? "item to a quick slot" : c == 3 ? "item discarded" : "item looked at");
    }

    void onMenu(eng::World& w) {
        reach("menu");
        abandoned_ = false;
        inStage_ = false;
        if (screenFrames_ < 20) return;
        const std::string m = "/MainMenu/";
        if (shownAt(w, m + "Settings")) {
            if (!menuLanguage_) {
                if (tap(languageButton(m + "Settings/"))) {
                    menuLanguage_ = true;
                    reach("language");
                }
            } else if (tap(m + "Settings/MenuSettingsBack")) {
                menuLanguage_ = false;
            }
            return;
        }
        if (shownAt(w, m + "Name")) {
            eng::SceneObject* o = w.findByPath(m + "Name/NameField");
            auto* field = o ? o->getComponent<eng::InputField>() : nullptr;
            if (!nameTyped_) {
                if (field && !field->focused) {
                    tap(m + "Name/NameField");
                } else if (field && wait_ == 0) {
                    // Erase what is there (a few characters), type a name, end the edit.
                    for (int i = 0, n = 1 + pick(12); i < n; ++i) text(K::TextErase);
                    text(K::TextType, kNames[pick(static_cast<int>(std::size(kNames)))]);
                    text(K::TextEnd);
                    nameTyped_ = true;
                    reach("name");
                    react();
                }
            } else if (tap(m + "Name/NameBack")) {
                nameTyped_ = false;
            }
            return;
        }
        if (shownAt(w, m + "About")) {
            if (tap(m + "About/AboutBack")) reach("about");
            return;
        }
        if (shownAt(w, m + "Stage")) {
            if (screenFrames_ > 10) tap(m + "Stage/StageGo");
            return;
        }
        if (shownAt(w, m + "QuitAsk")) {
            // Never opened on purpose, but a press can land on Quit: one given as a stage gives
            // way to the menu is taken by the menu that comes up in its place. A person who did
            // not mean to quit answers "Cancel".
            if (tap(m + "QuitAsk/QuitCard/QuitNo")) reach("quit cancelled");
            return;
        }
        // The top of the menu: the next goal of the run's menu visit.
        if (holdingKey_) {
            if (--keyFrames_ <= 0) releaseKey();
            return;
        }
        if (!menuGoals_.empty()) {
            const std::string g = menuGoals_.back();
            bool started = false;
            if (g == "language") started = tap(m + "MenuSettings");
            else if (g == "name") started = tap(m + "MenuName");
            else if (g == "about") started = tap(m + "MenuAbout");
            else if (g == "keys" && wait_ == 0) {
                // Keys held on the menu move nobody behind it.
                static const eng::Key ks[] = {eng::Key::W, eng::Key::A, eng::Key::S, eng::Key::D};
                heldKey_ = ks[pick(4)];
                key(K::KeyDown, heldKey_);
                holdingKey_ = true;
                keyFrames_ = 60 + pick(120);
                reach("keys held on the menu");
                started = true;
            }
            const char* button = g == "language" ? "MenuSettings" : g == "name" ? "MenuName" : g == "about" ? "MenuAbout" : "";
            // A goal whose button the menu does not show is given up.
            if (started || (*button && !shownAt(w, m + button))) menuGoals_.pop_back();
            return;
        }
        if (shownAt(w, m + "Stages")) {
            std::vector<std::string> buttons;
            if (eng::SceneObject* s = w.findByPath(m + "Stages"))
                for (size_t i = 0; i < s->childCount(); ++i)
                    if (s->child(i)->activeInHierarchy() && s->child(i)->getComponent<eng::Button>())
                        buttons.push_back(s->child(i)->path());
            if (!buttons.empty()) tap(buttons[pick(static_cast<int>(buttons.size()))]);
            return;
        }
        tap(m + "MenuStages");
    }

    // ---- the stage --------------------------------------------------------------------------
    void onStage(eng::World& w, bool arena) {
        Player* p = Player::_Player.get();
        if (!p) return;
        if (!inStage_) {
            if (!SpainPos::ScenePos) return;  // the first scene's ground, before a stage
            inStage_ = true;
            stageStart_ = eng::time::now();
            bestZ_ = p->object()->position().z;
        }
        if (session_.scenes().activeScene() != session_.scenes().firstScene())
            reach("stage " + session_.scenes().activeScene());
        const eng::Vec3 at = p->object()->position();
        if (at.z < bestZ_) bestZ_ = at.z;
        if (at.z < -10.0f) reach("corridor");
        hazardsPassed(w, at);
        if (arena) return fight(w, *p);

        // Side goals on the way, each once a run at a seeded place.
        if (!paused_ && at.z < pauseAtZ_ && tap("/Canvasz/HUD/PauseBtn")) {
            paused_ = true;
            return;
        }
        if (abandon_ && !abandoned_ && at.z < abandonAtZ_ && !paused_ && tap("/Canvasz/HUD/PauseBtn")) {
            paused_ = true;
            return;
        }
        if (!bagged_ && at.z < bagAtZ_ && tap("/Canvasz/HUD/BagBtn")) {
            bagged_ = true;
            return;
        }
        if (chance(0.004) && tap(chance(0.5) ? "/Canvasz/HUD/Potion0" : "/Canvasz/HUD/Potion1")) reach("quick slot");
        if (chance(0.01) && tap("/Canvasz/HUD/Jump")) reach("jump");
        if (chance(0.003) && tap("/Canvasz/HUD/Defend")) reach("defend");
        if (chance(0.002) && tap("/Canvasz/HUD/Attack")) reach("attack in the corridor");

        // Walk towards the boss, weaving across the corridor.
        SpainPos* holder = SpainPos::ScenePos.get();
        eng::SceneObject* boss = holder ? holder->transformbos.get() : nullptr;
        eng::Vec3 goal = boss ? boss->position() : at + eng::Vec3(0, 0, -20);
        if (goal.z < at.z - 25.0f) {
            if (chance(0.01)) lane_ = uniform(-8.0f, 8.0f);
            goal = eng::Vec3(lane_, at.y, at.z - 12.0f);
        }
        walkTowards(*p, goal, 1.0f);
    }

    void hazardsPassed(eng::World& w, const eng::Vec3& at) {
        for (const char* group : {"/Hazards", "/Fountains"})
            if (eng::SceneObject* h = w.findByPath(group))
                for (size_t i = 0; i < h->childCount(); ++i)
                    if (at.z < h->child(i)->position().z - 2.0f) {
                        reach("hazards crossed");
                        return;
                    }
    }

    // Both thumbs: the view stick turns her to face along `goal`'s way, the move stick walks.
    void walkTowards(Player& p, eng::Vec3 goal, float push) {
        eng::SceneObject& self = *p.object();
        eng::Vec3 way = goal - self.position();
        way.y = 0.0f;
        if (glm::length(way) < 0.3f) return thumbOff(move_, kMovePointer);
        way = glm::normalize(way);
        // She walks along her own -Z.
        const float turn = turnAngle(-self.forward(), way);
        const float r = stickRadius("/Canvasz/HUD/ViewStick");
        if (std::fabs(turn) > 12.0f) {
            stick(view_, kViewPointer, "/Canvasz/HUD/ViewStick",
                  eng::Vec2((turn > 0 ? 1.0f : -1.0f) * std::min(1.0f, std::fabs(turn) / 30.0f) * r * 0.95f, 0.0f));
            reach("view stick");
        } else {
            thumbOff(view_, kViewPointer);
        }
        // The stick's direction is in her own frame: (-x, 0, -y) of the thumb's offset.
        const eng::Vec3 local = glm::inverse(self.rotation()) * way;
        eng::Vec2 off(-local.x, -local.z);
        if (glm::length(off) > 1e-4f) off = glm::normalize(off);
        stick(move_, kMovePointer, "/Canvasz/HUD/MoveStick", off * stickRadius("/Canvasz/HUD/MoveStick") * 0.9f * push);
        reach("move stick");
    }

    void fight(eng::World& w, Player& p) {
        reach("arena");
        // The arena's boss, whatever its kind: the first awake one.
        eng::SceneObject* boss = nullptr;
        float health = -1.0f;
        for (Boss* b : bosses::all())
            if (b->object()->activeInHierarchy()) {
                boss = b->object();
                health = b->healthFraction();
                break;
            }
        if (boss) {
            reach("boss");
            arenaNoBoss_ = 0;
        } else if (++arenaNoBoss_ > 60 * 30) {
            check_.fail("a run that cannot end: the arena of " + session_.scenes().activeScene() +
                        " has had no boss to beat for 30 s");
        }
        if (bossHealth_ >= 0 && health >= 0 && health < bossHealth_) reach("boss hit");
        bossHealth_ = health;
        // A death on purpose: hands off, and wait for the boss.
        if (deathsLeft_ > 0 && !dying_ && eng::time::now() - stageStart_ > uniform(15.0f, 40.0f) && chance(0.01)) {
            dying_ = true;
            dyingSince_ = eng::time::now();
            --deathsLeft_;
        }
        if (dying_) {
            thumbsOff();
            reach("standing to die");
            if (eng::time::now() - dyingSince_ > 120.0) dying_ = false;  // the boss would not: fight on
            return;
        }
        const eng::Vec3 at = p.object()->position();
        eng::Vec3 face = boss ? boss->position() - at : eng::Vec3(0, 0, -1);
        face.y = 0.0f;
        // Dodge: strafe one way, then the other, sometimes jump or defend.
        if (--dodgeFrames_ <= 0) {
            // Half the time she stands and aims; otherwise a short strafe one way or the other.
            dodgeSide_ = chance(0.5) ? 0 : chance(0.5) ? 1 : -1;
            dodgeFrames_ = dodgeSide_ == 0 ? 60 + pick(120) : 15 + pick(45);
        }
        const float turn = turnAngle(-p.object()->forward(), face);
        const float r = stickRadius("/Canvasz/HUD/ViewStick");
        // Aiming wants more care than walking: the thumb eases off as she comes round.
        if (std::fabs(turn) > 1.5f)
            stick(view_, kViewPointer, "/Canvasz/HUD/ViewStick",
                  eng::Vec2((turn > 0 ? 1.0f : -1.0f) * std::clamp(std::fabs(turn) / 20.0f, 0.15f, 1.0f) * r * 0.95f, 0.0f));
        else
            thumbOff(view_, kViewPointer);
        SpainPos* holder = SpainPos::ScenePos.get();
        eng::SceneObject* centre = holder ? holder->transformbos.get() : nullptr;
        eng::Vec3 home = centre ? centre->position() - at : eng::Vec3(0.0f);
        home.y = 0.0f;
        const float high = centre ? at.y - centre->position().y : 0.0f;
        if (high > 0.6f) {
            // Off the floor with gravity off (a push, a knock-back): the stick pushed ahead sinks her.
            stick(move_, kMovePointer, "/Canvasz/HUD/MoveStick", eng::Vec2(0.0f, stickRadius("/Canvasz/HUD/MoveStick") * 0.9f));
        } else if (glm::length(home) > 5.0f) {
            // Back towards the middle of the arena, in her own frame.
            const eng::Vec3 local = glm::inverse(p.object()->rotation()) * glm::normalize(home);
            eng::Vec2 off(-local.x, -local.z);
            if (glm::length(off) > 1e-4f) off = glm::normalize(off);
            stick(move_, kMovePointer, "/Canvasz/HUD/MoveStick", off * stickRadius("/Canvasz/HUD/MoveStick") * 0.9f);
        } else if (dodgeSide_ != 0) {
            stick(move_, kMovePointer, "/Canvasz/HUD/MoveStick",
                  eng::Vec2(static_cast<float>(dodgeSide_) * stickRadius("/Canvasz/HUD/MoveStick") * 0.9f, 0.0f));
            reach("dodge");
        } else {
            thumbOff(move_, kMovePointer);
        }
        if (std::fabs(turn) < 3.0f && chance(0.08) && tap("/Canvasz/HUD/Attack")) reach("attack");
        else if (chance(0.004) && tap("/Canvasz/HUD/Defend")) reach("defend");
        else if (chance(0.002) && tap(chance(0.5) ? "/Canvasz/HUD/Potion0" : "/Canvasz/HUD/Potion1"))
            reach("quick slot");
        (void)w;
    }

    eng::Runtime& session_;
    Invariants& check_;
    Options options_;
    runinput::Recorder* recorder_;
    std::mt19937 random_;
    std::vector<Event> out_;
    bool done_ = false;
    long finishing_ = 0;
    long frame_ = 0, runFrames_ = 0, runsDone_ = 0;
    double runStart_ = 0.0;
    std::set<std::string> reached_;
    std::map<std::string, long> total_;
    std::string screen_;
    double screenSince_ = 0.0;
    long screenFrames_ = 0;
    long wait_ = 0;
    int pictures_ = 0;
    // fingers
    Thumb move_, view_;
    std::uint64_t clears_ = 0;  // the world's clears() the thumbs were put down in
    bool tapping_ = false;
    int tapUpIn_ = 0;
    eng::Vec2 tapAt_{0.0f};
    bool holdingKey_ = false;
    eng::Key heldKey_ = eng::Key::W;
    long keyFrames_ = 0;
    // the run's plan
    std::vector<std::string> menuGoals_;
    bool menuLanguage_ = false, nameTyped_ = false;
    int deathsLeft_ = 0, revived_ = 0;
    long defeatWait_ = 30;
    bool reviveHereFirst_ = true, dying_ = false;
    double dyingSince_ = 0.0;
    bool abandon_ = false, abandoned_ = false;
    float abandonAtZ_ = 0.0f, pauseAtZ_ = 0.0f, bagAtZ_ = 0.0f, lane_ = 0.0f;
    bool paused_ = false, bagged_ = false, bagItemTried_ = false;
    bool pauseLanguage_ = false, pauseSettingsDone_ = false;
    bool resultsCounted_ = false;
    bool inStage_ = false;
    double stageStart_ = 0.0;
    float bestZ_ = 0.0f;
    float bossHealth_ = -1.0f;  // the arena's boss's health fraction last frame
    int dodgeSide_ = 0;
    long arenaNoBoss_ = 0;
    long dodgeFrames_ = 0;
};

Session::Session(eng::Runtime& session, eng::Store* store, const Options& options, runinput::Recorder* recorder)
    : session_(session), options_(options), recorder_(recorder),
      check_(std::make_unique<Invariants>(session, store)),
      player_(std::make_unique<Goals>(session, *check_, options, recorder)) {}

Session::~Session() = default;

bool Session::broken() const { return !check_->ok(); }

bool Session::beforeFrame() {
    if (broken() || player_->done()) return false;
    for (const Event& e : player_->next()) {
        check_->input(e);
        // Keys and pointers reach the recorder through its observers, as a window's do.
        runinput::apply(session_, e);
    }
    return true;
}

void Session::afterFrame(float seconds) {
    check_->afterFrame();
    if (recorder_) recorder_->frame(seconds);
}

int Session::finish(const std::string& recording) {
    runinput::printEndState(session_);
    if (broken()) {
        player_->printRun("broke");
        std::printf("autoplay: seed %" PRIu32 " run %ld: invariant broken at frame %ld: %s\n", options_.seed,
                    player_->run(), check_->brokenFrame(), check_->broken().c_str());
        if (!recording.empty())
            std::printf("autoplay: the recording %s replays it: hehua --replay %s --check\n", recording.c_str(),
                        recording.c_str());
        std::fflush(stdout);
        return 1;
    }
    player_->printTotals();
    std::printf("autoplay: seed %" PRIu32 ": %ld runs, %ld frames, %lld invariant checks, none broken\n", options_.seed,
                player_->runsDone(), check_->frames(), check_->checks());
    return 0;
}

int replayChecked(eng::Runtime& session, eng::Store* store, const runinput::Tape& tape) {
    eng::setScreenSize(eng::Vec2(static_cast<float>(tape.width), static_cast<float>(tape.height)));
    Invariants check(session, store);
    long n = 0;
    for (const runinput::Frame& f : tape.frames) {
        for (const Event& e : f.events) {
            check.input(e);
            runinput::apply(session, e);
        }
        session.world().frame(f.seconds);
        ++n;
        if (!check.afterFrame()) break;
    }
    std::printf("replay: %ld of %zu frames%s\n", n, tape.frames.size(),
                tape.whole ? "" : " (the recording ends without its end line: the run was cut short)");
    runinput::printEndState(session);
    if (!check.ok()) {
        std::printf("replay: invariant broken at frame %ld: %s\n", check.brokenFrame(), check.broken().c_str());
        return 1;
    }
    std::printf("replay: %lld invariant checks over %ld frames, none broken\n", check.checks(), check.frames());
    return 0;
}

}  // namespace autoplay
