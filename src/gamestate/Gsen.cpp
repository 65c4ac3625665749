#include "gamestate/Gsen.h"

#include <cmath>

#include "core/Log.h"
#include "core/SingleInstance.h"
#include "core/World.h"
#include "common/Missing.h"
#include "core/Time.h"
#include "gamestate/Language.h"
#include "gamestate/SaveNotice.h"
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
    keepTrying();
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

// Returns the first spawn point of that name, stepping over empty references. No match gives an
// empty reference and, unlike the lookup by index, no log line.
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
        reportMissing("Language.l is not there: ChangerLanguage reaches nothing");
}

void Gsen::Load() {
    const eng::World* w = &world();
    unread_ = {};
    unread_.coins = !settings::read(w, "jb", Jinbi);
    unread_.attempts = !settings::read(w, "Scene_kf_Cs", SenenKfcs);
    // The record is its two values together: both are read, or neither is taken.
    std::int32_t revivals = SenenKfFhcs;
    float best = SenenKftimezk;
    unread_.record = !settings::read(w, "Scene_kf_Fuhuocs", revivals);
    unread_.record = !settings::read(w, "Scene_kf_timezk", best) || unread_.record;
    if (!unread_.record) {
        SenenKfFhcs = revivals;
        SenenKftimezk = best;
    }
    unread_.name = !settings::read(w, "P_Name", prname);
    ccc = 0;
    unread_.language = !settings::read(w, "Language", ccc);
    unread_.coinsAtLoad = Jinbi;
    unread_.attemptsAtLoad = SenenKfcs;
    unread_.nameAtLoad = prname;
    unread_.languageAtLoad = ccc;
    if (unread_.any())
        eng::log().error("Gsen.Load: the saved progress cannot be read now; the game shows its defaults, writes none of "
                         "them over what is saved, and reads it as soon as it can");
    if (ccc < 0 || ccc > 4) {
        // A stored value no language answers to (an edited or damaged store): said, and the
        // game comes up in the first language; the store keeps what it holds until a save.
        eng::log().error("Gsen.Load: the stored language " + std::to_string(ccc) +
                         " is not one of the five (0 to 4): language 0 is shown");
        ccc = 0;
    }
    startRoutine(ssssss());
    if (unread_.any() || settings::cannotSave(w)) commit({}, "Gsen.Load", false);
}

eng::StoreWrites Gsen::readAgain() {
    eng::StoreWrites writes;
    if (!unread_.any()) return writes;
    const eng::World* w = &world();
    // A count keeps what this run added to it.
    auto count = [&](bool& unread, const char* key, std::int32_t& value, std::int32_t atLoad) {
        std::int32_t saved = atLoad;
        if (!unread || !settings::read(w, key, saved)) return;
        unread = false;
        if (value != atLoad) writes.setInt(key, saved + (value - atLoad));
        value = saved + (value - atLoad);
    };
    count(unread_.coins, "jb", Jinbi, unread_.coinsAtLoad);
    count(unread_.attempts, "Scene_kf_Cs", SenenKfcs, unread_.attemptsAtLoad);
    if (unread_.record) {
        float best = unread_.recordFromRun ? 0.0f : SenenKftimezk;
        std::int32_t revivals = SenenKfFhcs;
        if (settings::read(w, "Scene_kf_Fuhuocs", revivals) && settings::read(w, "Scene_kf_timezk", best)) {
            unread_.record = false;
            // The best-time rule between the saved record and this run's.
            if (unread_.recordFromRun && (best == 0.0f || SenenKftimezk < best)) {
                writes.setFloat("Scene_kf_timezk", SenenKftimezk);
                writes.setInt("Scene_kf_Fuhuocs", unread_.recordRevivals);
            } else {
                SenenKftimezk = best;
                SenenKfFhcs = revivals;
            }
        }
    }
    // A name or a language the player set since is theirs (and saved when set); else the saved one.
    if (unread_.name) {
        std::string saved = prname;
        if (settings::read(w, "P_Name", saved)) {
            unread_.name = false;
            if (prname == unread_.nameAtLoad) prname = saved;
        }
    }
    if (unread_.language) {
        std::int32_t saved = ccc;
        if (settings::read(w, "Language", saved)) {
            unread_.language = false;
            if (saved >= 0 && saved <= 4 && saved != ccc) {
                ccc = saved;
                SetLanguage(static_cast<GLanguage>(ccc));
            }
        }
    }
    if (!unread_.any()) eng::log().info("Gsen: the saved progress is read");
    return writes;
}

bool Gsen::commit(const eng::StoreWrites& writes, const char* what, bool complete) {
    const bool saved = writes.empty() || settings::save(&world(), writes);
    if (!saved) settings::unsaved(what);
    if ((!saved || !complete || settings::cannotSave(&world())) && !toldCannotSave_) {
        toldCannotSave_ = true;
        nextTry_ = 1.0f;
        eng::log().warning(std::string(what) + ": progress cannot be saved right now; the player is told");
        showSaveNotice(world());
    }
    return saved && complete;
}

void Gsen::keepTrying() {
    if (!toldCannotSave_ && !unread_.any()) return;
    nextTry_ -= eng::time::unscaledDelta();
    if (nextTry_ > 0.0f) return;
    nextTry_ = 1.0f;
    const eng::StoreWrites writes = readAgain();
    if (!writes.empty()) commit(writes, "Gsen (saved values read again)", !unread_.any());
    if (toldCannotSave_ && !unread_.any() && !settings::cannotSave(&world())) {
        toldCannotSave_ = false;
        eng::log().info("Gsen: progress is saved again");
    }
}

eng::Routine Gsen::ssssss() {
    // Language collects its texts in its own onStart. A change made before that would set curlan
    // without rewriting any text, and a repeat of the same language would then return early.
    co_await eng::endOfFrame();
    SetLanguage(static_cast<GLanguage>(ccc));
}

// Each save is one transaction: a kill leaves the last save whole or the one before it. A value
// not read yet is left out (it holds a default, not what is saved).
bool Gsen::SaveDate(float tim) {
    eng::StoreWrites writes = readAgain();
    if (!unread_.coins) writes.setInt("jb", Jinbi);
    if (!unread_.attempts) writes.setInt("Scene_kf_Cs", SenenKfcs);
    // Best-time rule: a shorter time, or the first one, replaces the record; an equal one does not.
    // A time of 0 (or below, or not a number) means the run was never timed: it is no record.
    const bool timed = std::isfinite(tim) && tim > 0.0f;
    if (!timed) eng::log().warning("Gsen.SaveDate: the clear time " + std::to_string(tim) + " is no time: the best time stays");
    if (timed && (SenenKftimezk > tim || SenenKftimezk == 0.0f)) {
        SenenKftimezk = tim;
        SenenKfFhcs = fuhuo;  // what is shown is what is stored
        if (unread_.record) {
            unread_.recordFromRun = true;
            unread_.recordRevivals = fuhuo;
        } else {
            writes.setFloat("Scene_kf_timezk", tim);
            writes.setInt("Scene_kf_Fuhuocs", fuhuo);
        }
    }
    eng::log().info("保存数据2" + pname);
    if (!unread_.name) writes.setString("P_Name", prname);
    return commit(writes, "Gsen.SaveDate", !unread_.any());
}

void Gsen::countAttempt() {
    ++SenenKfcs;
    if (!settings::setInt(&world(), "Scene_kf_Cs", SenenKfcs)) settings::unsaved("Gsen.countAttempt");
}

void Gsen::SaveSet() {
    // Without a localisation component, the game state's own choice is what is shown.
    Language* l = Language::l.get();
    if (!l) reportMissing("Language.l is not there: SaveSet saves the chosen language instead");
    ccc = static_cast<int>(l ? l->curlan : lag);
    // A language other than the one shown at load is the player's choice; the same one, while
    // the saved one is unread, is only the default.
    if (ccc != unread_.languageAtLoad) unread_.language = false;
    eng::StoreWrites writes = readAgain();
    if (!unread_.language) writes.setInt("Language", ccc);
    eng::log().info("保存数据" + pname);
    if (!unread_.name) writes.setString("P_Name", prname);
    commit(writes, "Gsen.SaveSet", !unread_.any());
}

void Gsen::SaveName() {
    if (prname != unread_.nameAtLoad) unread_.name = false;  // the player's choice
    eng::StoreWrites writes = readAgain();
    if (!unread_.name) writes.setString("P_Name", prname);
    commit(writes, "Gsen.SaveName", !unread_.any());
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
