#include "gamestate/Gsen.h"

#include <cmath>

#include "core/Log.h"
#include "core/SingleInstance.h"
#include "core/World.h"
#include "common/ByName.h"
#include "gamestate/Language.h"
#include "gamestate/Settings.h"

void Gsen::onCreate() {
    // Returning to the first scene makes a second game state: it switches itself off.
    duplicate_ = !eng::claimSingleInstance(gse, this);
}

void Gsen::onStart() {
    if (duplicate_) return;
    Load();
}

void Gsen::onFrame() {
    if (duplicate_) return;
    gtime.up();
}

void Gsen::ShowBos(bool a) {
    if (eng::SceneObject* b = bos.get()) b->setActive(a);
}

void Gsen::SetMousePos(eng::Vec3 p) { MousePos = p; }

eng::Ref<eng::SceneObject> Gsen::GetChusheng(int a) {
    // No caller passes an index outside the list; one that does gets none and a log line.
    if (a < 0 || static_cast<size_t>(a) >= chusheng.size()) {
        eng::log().error("Gsen.GetChusheng: no spawn point " + std::to_string(a) + " (there are " +
                         std::to_string(chusheng.size()) + ")");
        return {};
    }
    return chusheng[static_cast<size_t>(a)];
}

eng::Ref<eng::SceneObject> Gsen::GetChusheng(std::string n) {
    for (auto& p : chusheng)
        if (p && p->name() == n) return p;
    return {};
}

void Gsen::SetLanguage(GLanguage a) {
    lag = a;
    if (Language* l = Language::l.get())
        l->ChangerLanguage(a);
    else
        byname::reportOnce("Language.l is not there: ChangerLanguage reaches nothing");
}

void Gsen::Load() {
    Jinbi = settings::getInt(&world(), "jb", Jinbi);
    SenenKfcs = settings::getInt(&world(), "Scene_kf_Cs", SenenKfcs);
    SenenKfFhcs = settings::getInt(&world(), "Scene_kf_Fuhuocs", SenenKfFhcs);
    SenenKftimezk = settings::getFloat(&world(), "Scene_kf_timezk", SenenKftimezk);
    prname = settings::getString(&world(), "P_Name", prname);
    ccc = settings::getInt(&world(), "Language", 0);
    if (ccc < 0 || ccc > 4) {
        // A stored value no language answers to (an edited or damaged store): said, and the
        // game comes up in the first language; the store keeps what it holds until a save.
        eng::log().error("Gsen.Load: the stored language " + std::to_string(ccc) +
                         " is not one of the five (0 to 4): language 0 is shown");
        ccc = 0;
    }
    startRoutine(ssssss());
}

eng::Routine Gsen::ssssss() {
    co_await eng::endOfFrame();
    SetLanguage(static_cast<GLanguage>(ccc));
}

bool Gsen::SaveDate(float tim) {
    bool saved = settings::setInt(&world(), "jb", Jinbi);
    saved &= settings::setInt(&world(), "Scene_kf_Cs", SenenKfcs);
    // Best-time rule: a shorter time, or the first one, replaces the record; an equal one does not.
    // A time of 0 (or below, or not a number) means the run was never timed: it is no record.
    const bool timed = std::isfinite(tim) && tim > 0.0f;
    if (!timed) eng::log().warning("Gsen.SaveDate: the clear time " + std::to_string(tim) + " is no time: the best time stays");
    if (timed && (SenenKftimezk > tim || SenenKftimezk == 0.0f)) {
        SenenKftimezk = tim;
        SenenKfFhcs = fuhuo;  // what is shown is what is stored
        saved &= settings::setFloat(&world(), "Scene_kf_timezk", tim);
        saved &= settings::setInt(&world(), "Scene_kf_Fuhuocs", fuhuo);
    }
    eng::log().info("保存数据2" + pname);
    saved &= settings::setString(&world(), "P_Name", prname);
    if (!saved) settings::unsaved("Gsen.SaveDate");
    return saved;
}

void Gsen::countAttempt() {
    ++SenenKfcs;
    if (!settings::setInt(&world(), "Scene_kf_Cs", SenenKfcs)) settings::unsaved("Gsen.countAttempt");
}

void Gsen::SaveSet() {
    // Without a localisation component, the game state's own choice is what is shown.
    Language* l = Language::l.get();
    if (!l) byname::reportOnce("Language.l is not there: SaveSet saves the chosen language instead");
    ccc = static_cast<int>(l ? l->curlan : lag);
    bool saved = settings::setInt(&world(), "Language", ccc);
    eng::log().info("保存数据" + pname);
    saved &= settings::setString(&world(), "P_Name", prname);
    if (!saved) settings::unsaved("Gsen.SaveSet");
}

void Gsen::SaveName() {
    if (!settings::setString(&world(), "P_Name", prname)) settings::unsaved("Gsen.SaveName");
}

void Gsen::bind(eng::ClassBuilder<Gsen>& c) {
    c.staticField("DontDestrory", &Gsen::DontDestrory);
    c.field("bos", &Gsen::bos);
    c.field("gtime", &Gsen::gtime);
    c.field("clearTime", &Gsen::clearTime);
    c.field("runtime", &Gsen::runtime);
    c.field("MousePos", &Gsen::MousePos);
    c.field("chusheng", &Gsen::chusheng);
    c.staticField("gse", &Gsen::gse);
    c.field("g", &Gsen::g);
    c.field("guandi", &Gsen::guandi);
    c.field("lag", &Gsen::lag);
    c.field("Jinbi", &Gsen::Jinbi);
    c.field("scen1", &Gsen::scen1);
    c.field("curLanguae", &Gsen::curLanguae);
    c.field("TimeScene", &Gsen::TimeScene);
    c.field("SenenKfcs", &Gsen::SenenKfcs);
    c.field("SenenKfFhcs", &Gsen::SenenKfFhcs);
    c.field("SenenKftimezk", &Gsen::SenenKftimezk);
    c.field("pname", &Gsen::pname);
    c.field("prname", &Gsen::prname);
    c.field("fuhuo", &Gsen::fuhuo);
    c.field("ccc", &Gsen::ccc);

    c.method("ShowBos", &Gsen::ShowBos);
    c.method("SetMousePos", &Gsen::SetMousePos);
    c.method("GetChusheng", eng::overload<int>(&Gsen::GetChusheng));
    c.method("GetChusheng", eng::overload<std::string>(&Gsen::GetChusheng));
    c.method("SetLanguage", &Gsen::SetLanguage);
    c.method("fuhuo2", &Gsen::fuhuo2);
    c.method("countAttempt", &Gsen::countAttempt);
    c.method("Load", &Gsen::Load);
    c.method("SaveDate", &Gsen::SaveDate);
    c.method("SaveSet", &Gsen::SaveSet);
    c.method("SaveName", &Gsen::SaveName);
    c.method("shengli", &Gsen::shengli);
    c.method("shibai", &Gsen::shibai);
    c.method("stop", &Gsen::stop);
    c.method("sstart", &Gsen::sstart);
    c.method("fanyi", &Gsen::fanyi);
    c.method("SaveTime", &Gsen::SaveTime);
    c.method("AfterScene", &Gsen::AfterScene);
}
