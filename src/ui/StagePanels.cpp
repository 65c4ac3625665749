// The stage panel, the results panel and the backpack grid's cells.
#include "ui/StagePanels.h"

#include <cstdio>
#include <filesystem>

#include "common/Missing.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "enemies/Boss.h"
#include "gamestate/Gsen.h"
#include "gamestate/Language.h"
#include "levels/SpainPos.h"
#include "player/Player.h"
#include "assets/Assets.h"
#include "scene/SceneManager.h"
#include "ui/Screens.h"
#include "ui/UIManger.h"
#include "ui/UISMain.h"
#include "widgets/Layout.h"

namespace {
int column() {
    Language* l = Language::l.get();
    return static_cast<int>(l ? l->curlan : GLanguage::zh_j) + 2;
}
std::string lookup(const std::string& key, int col) {
    Language* l = Language::l.get();
    return l ? l->Getstring(key, col) : key;
}
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}
// Whether a picture's asset is there; "" (no picture) counts as there.
bool pictureThere(const std::string& path, std::string& why) {
    if (path.empty()) return true;
    auto full = eng::assets::resolve(path, why);
    if (!full) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*full, ec)) {
        why = "no such file";
        return false;
    }
    return true;
}
}  // namespace

bool countsForTheRecord(const SpainPos* holder) {
    return holder && holder->transformbos && !holder->test;
}

void stageArrived() {
    Gsen* g = Gsen::gse.get();
    if (g) {
        g->clearTime = -1.0f;
        if (countsForTheRecord(SpainPos::ScenePos.get())) {
            g->fuhuo = 0;  // the record's revivals are those of the run
            g->gtime.stop();  // a lap: the stage clock counts this run from 0 (and runs)
            g->countAttempt();
        } else {
            // No run here (the first scene, the test stage): the clock stands at 0, and a clear
            // time read here is 0, which is never a record.
            g->gtime.isrun = false;
            g->gtime.time = 0.0f;
        }
    }
    if (UIManger* m = UIManger::M.get())
        if (UISMain* hud = m->sm.get()) hud->restart();
    if (Player* p = Player::_Player.get()) p->endVictory();  // a victory's walking speed ends with it
    if (UIManger* m = UIManger::M.get()) m->Bos(false);     // a new stage: no boss bar until its arena
}

void runCleared() {
    Gsen* g = Gsen::gse.get();
    if (!g) return;
    g->clearTime = g->gtime.Ctime();
    if (UIManger* m = UIManger::M.get())
        if (UISMain* hud = m->sm.get()) hud->stopAt(g->clearTime);
}

// ---- UIGKX ----------------------------------------------------------------------------------

std::string UIGKX::stageName(int a, int col) {
    return replaceAll(lookup("关" + std::to_string(a), col), "@", "\r\n");
}

std::string UIGKX::seconds(float t) {
    char num[32];
    std::snprintf(num, sizeof num, "%.2f", static_cast<double>(t));
    return num;
}

std::string UIGKX::recordText(const std::string& templ, int attempts, float best, int revivals) {
    std::string s = replaceAll(templ, "@1", std::to_string(attempts));
    s = replaceAll(s, "@2", seconds(best));
    return replaceAll(s, "@3", std::to_string(revivals));
}

std::string UIGKX::record(int col, int attempts, float best, int revivals) {
    return recordText(lookup(best > 0.0f ? "挑战次数" : "挑战次数无记录", col), attempts, best, revivals);
}

void UIGKX::buildName() {
    if (eng::Text* t = na.get()) t->text = stageName(guan, column());
}

void UIGKX::Reflash() {
    Gsen* g = Gsen::gse.get();
    if (!g) return reportMissing("Gsen.gse is not there: the stage panel shows no record");
    if (eng::Text* t = tongji.get())
        t->text = record(column(), g->SenenKfcs, g->SenenKftimezk, g->SenenKfFhcs);
}

void UIGKX::sssssss(GLanguage) { Reflash(); }

void UIGKX::onStart() {
    buildName();
    if (Language* l = Language::l.get()) {
        eng::Ref<UIGKX> self(this);
        handle_ = l->addChangeHandle([self](GLanguage gl) {
            if (UIGKX* p = self.get()) p->sssssss(gl);
        });
    }
    // The stage list is checked once, so a mistake in it shows before anyone chooses the stage.
    eng::SceneManager* sm = world().module<eng::SceneManager>();
    for (size_t i = 0; i < scenes.size(); ++i)
        if (!scenes[i].empty() && sm && !sm->hasScene(scenes[i]))
            eng::log().error("stage panel on \"" + object()->path() + "\": stage " + std::to_string(i) + "'s scene \"" +
                             scenes[i] + "\" is not in the scene list");
}

void UIGKX::onDestroyed() {
    // The menu goes with its scene; the localisation component stays and must not call it.
    if (Language* l = Language::l.get())
        if (handle_) l->removeChangeHandle(handle_);
}

void UIGKX::onEnabled() {
    const GLanguage now = Language::l ? Language::l->curlan : cur;
    if (guan != curguan) {
        buildName();
        cur = now;
        Reflash();
    }
    if (cur != now) {
        buildName();
        cur = now;
        Reflash();
    }
    curguan = guan;
    Reflash();
}

void UIGKX::show(int a) {
    std::string pic = (a >= 0 && static_cast<size_t>(a) < listIco.size()) ? listIco[static_cast<size_t>(a)] : defico;
    std::string why;
    if (!pictureThere(pic, why)) {
        eng::log().error("stage panel on \"" + object()->path() + "\": the picture \"" + pic + "\" of stage " +
                         std::to_string(a) + " cannot be shown (" + why + "): the default picture is shown");
        pic = defico;
    }
    if (eng::Image* im = curIma.get()) im->picture = pic;
    guan = a;
    object()->setActive(true);
}

void UIGKX::showico(eng::Ref<eng::Image> img) {
    if (eng::Image* src = img.get())
        if (eng::Image* im = curIma.get()) im->picture = src->picture;
}

void UIGKX::Go() {
    const std::string where = "stage panel on \"" + object()->path() + "\"";
    if (guan < 0 || static_cast<size_t>(guan) >= scenes.size() || scenes[static_cast<size_t>(guan)].empty())
        return eng::log().error(where + ": stage " + std::to_string(guan) + " has no scene: nothing loads");
    const std::string scene = scenes[static_cast<size_t>(guan)];
    eng::SceneManager* sm = world().module<eng::SceneManager>();
    if (!sm || !sm->hasScene(scene))
        return eng::log().error(where + ": stage " + std::to_string(guan) + "'s scene \"" + scene +
                                "\" is not in the scene list: nothing loads");
    UIManger* m = UIManger::M.get();
    if (!m) return reportMissing("UIManger.M is not there: the stage cannot load");
    // The run (its attempt, clocks and revivals) begins when the stage comes up (stageArrived).
    m->mapchange(scene);
    // The menu steps aside for the loading screen (it goes with its scene once the stage is up).
    if (UIMMai* menu = UIMMai::menu.get())
        if (menu->object()->activeSelf()) menu->object()->setActive(false);
}

void UIGKX::bind(eng::ClassBuilder<UIGKX>& c) {
    c.field("guan", &UIGKX::guan);
    c.field("curguan", &UIGKX::curguan);
    c.field("defico", &UIGKX::defico);
    c.field("aaaaa2", &UIGKX::aaaaa2);
    c.field("listIco", &UIGKX::listIco);
    c.field("curIma", &UIGKX::curIma);
    c.field("cur", &UIGKX::cur);
    c.field("aaaaa", &UIGKX::aaaaa);
    c.field("na", &UIGKX::na);
    c.field("tongji", &UIGKX::tongji);
    c.field("scenes", &UIGKX::scenes);
    c.method("show", &UIGKX::show);
    c.method("showico", &UIGKX::showico);
    c.method("Reflash", &UIGKX::Reflash);
    c.method("sssssss", &UIGKX::sssssss);
    c.method("Go", &UIGKX::Go);
}

// ---- UIJL -----------------------------------------------------------------------------------

void UIJL::onEnabled() {
    Gsen* g = Gsen::gse.get();
    if (!g) return reportMissing("Gsen.gse is not there: the results panel saves nothing");
    // The run's own clear time: the stage clock counts from the run's start (beginRun) to the
    // victory panel (read now when the panel was passed by).
    ti = g->clearTime >= 0.0f ? g->clearTime : g->gtime.Ctime();
    g->clearTime = -1.0f;
    g->SaveDate(ti);
    if (UIManger* m = UIManger::M.get())
        if (UISMain* hud = m->sm.get()) hud->stopAt(ti);  // the HUD under the panel shows the same time
    if (eng::Text* t = tx.get()) {
        // The record shown is the stored one (SaveDate keeps the game state's fields in step with
        // the store), and both times are rounded alike.
        t->text = replaceAll(replaceAll(lookup("本次用时", column()), "@1", UIGKX::seconds(ti)), "@2", std::to_string(g->fuhuo)) + "\n" +
                  UIGKX::record(column(), g->SenenKfcs, g->SenenKftimezk, g->SenenKfFhcs);
    }
}

void UIJL::Open() {
    if (UIManger* m = UIManger::M.get())
        if (eng::SceneObject* v = m->UIShengli.get()) v->setActive(false);
    object()->setActive(true);
}

void UIJL::jiangl() {
    object()->setActive(false);
    if (Player* p = Player::_Player.get()) p->object()->setPosition(eng::Vec3(0.0f));
    for (Boss* boss : bosses::all()) boss->rearm();  // the next run fights every boss afresh
    if (Player* p = Player::_Player.get()) p->chushi();
    if (UIManger* m = UIManger::M.get()) m->mapchange();
    else reportMissing("UIManger.M is not there: the next run cannot start");
}

void UIJL::Close() { object()->setActive(false); }

void UIJL::bind(eng::ClassBuilder<UIJL>& c) {
    c.field("ti", &UIJL::ti);
    c.field("tx", &UIJL::tx);
    c.method("Open", &UIJL::Open);
    c.method("jiangl", &UIJL::jiangl);
    c.method("Close", &UIJL::Close);
}

// ---- UIGz -----------------------------------------------------------------------------------

void UIGz::Show() {
    // The cell's centre in canvas units: where the detail panel opens.
    const eng::Vec2 c = eng::layout::rectOf(*object()).center();
    if (Gsen* g = Gsen::gse.get()) g->MousePos = eng::Vec3(c.x, c.y, 0.0f);
    if (UIManger* m = UIManger::M.get()) m->ShowXi(gez);
}

void UIGz::bind(eng::ClassBuilder<UIGz>& c) {
    c.field("img", &UIGz::img);
    c.field("t", &UIGz::t);
    c.field("gez", &UIGz::gez);
    c.method("Show", &UIGz::Show);
}
