// Registers the game-state subsystem's classes with reflection; nothing else.
#include "core/Bind.h"
#include "gamestate/GLanguage.h"
#include "gamestate/GameTime.h"
#include "gamestate/Gsen.h"
#include "gamestate/Gtime.h"
#include "gamestate/Language.h"
#include "gamestate/SaveNotice.h"
#include "gamestate/MangerEvent.h"
#include "gamestate/Records.h"

namespace {
// GameTime's members are listed in this free function, which registerGamestate() calls with a
// builder over GameTime's ClassInfo.
void bindGameTime(eng::ClassBuilder<GameTime>& c) {
    c.field("time", &GameTime::time);
    c.field("curtime", &GameTime::curtime);
    c.field("isrun", &GameTime::isrun);
    c.method("run", &GameTime::run);
    c.method("up", &GameTime::up);
    c.method("stop", &GameTime::stop);
    c.method("Ctime", &GameTime::Ctime);
}
}  // namespace

namespace {
void registerLanguage() {
    std::vector<std::pair<std::string, int>> names;
    // The position in this list becomes the enum value: "Chinese" is 0, "English" 3, "Other" 8. A
    // name inserted in the middle would shift the value of every name after it.
    const char* all[] = {"Chinese", "ChineseSimplified", "ChineseTraditional", "English", "Japanese",
                         "Korean", "Hungarian", "Unknown", "Other"};
    for (int i = 0; i < static_cast<int>(std::size(all)); ++i) names.emplace_back(all[i], i);
    eng::registerEnum<SystemLanguage>("SystemLanguage", std::move(names));
    eng::registerComponent<Language>("Language");
    eng::registerComponent<SaveNotice>("SaveNotice");
}
}  // namespace

void registerGamestate() {
    // GLanguage and eLanguage use the same numbers 0 to 4 but spell the last three names
    // differently ("en" and "English" are both 2), so a name from one cannot be looked up in the
    // other.
    eng::registerEnum<GLanguage>("GLanguage", {{"zh_j", 0}, {"zh_f", 1}, {"en", 2}, {"ja", 3}, {"ko", 4}});
    eng::registerEnum<Gsen::eLanguage>("eLanguage",
                                       {{"zh_j", 0}, {"zh_f", 1}, {"English", 2}, {"Japanese", 3}, {"Korean", 4}});
    eng::registerEnum<EventType>("EventType", {{"UI", 0}, {"Player", 1}, {"Bos", 2}});
    {
        eng::ClassInfo& info = eng::registerRecord<GameTime>("GameTime");
        // Binds only while the record has no fields yet, so running the registration again does
        // not add GameTime's three fields and four methods a second time.
        if (info.fields.empty()) {
            eng::ClassBuilder<GameTime> b(info);
            bindGameTime(b);
        }
    }
    eng::registerRecord<SaveDate>("SaveDate");
    eng::registerRecord<SceneDate>("SceneDate");
    eng::registerComponent<Gsen>("Gsen");
    eng::registerComponent<Gtime>("Gtime");
    eng::registerComponent<MangerEvent>("MangerEvent");
    registerLanguage();
}
