#include "gamestate/Records.h"

#include "gamestate/Gsen.h"
#include "gamestate/Settings.h"
#include "store/Store.h"

namespace {
// The records are plain values with no object of their own: they save into the store of the
// world the game state lives in.
const eng::World* gameWorld() {
    Gsen* g = Gsen::gse.get();
    return g && g->object() ? &g->world() : nullptr;
}
}  // namespace

void SaveDate::SavePDate() {
    // One transaction: a kill leaves the three together.
    eng::StoreWrites writes;
    writes.setString("pname", name).setInt("zcishu", zCishu).setInt("money", money);
    if (!settings::save(gameWorld(), writes)) settings::unsaved("SaveDate.SavePDate");
}

void SaveDate::bind(eng::ClassBuilder<SaveDate>& c) {
    c.field("name", &SaveDate::name);
    c.field("zCishu", &SaveDate::zCishu);
    c.field("money", &SaveDate::money);
    c.property("Name", &SaveDate::getName, &SaveDate::setName);
    c.property("CoutCishu", &SaveDate::getCoutCishu, &SaveDate::setCoutCishu);
    c.property("Money", &SaveDate::getMoney, &SaveDate::setMoney);
    c.method("SavePDate", &SaveDate::SavePDate);
}

void SceneDate::SaveDate() {
    if (name.empty()) return;
    eng::StoreWrites writes;
    writes.setString("cj" + name, name).setInt(name + "zcishu", cishu).setFloat(name + "money", time);
    if (!settings::save(gameWorld(), writes)) settings::unsaved("SceneDate.SaveDate");
}

void SceneDate::bind(eng::ClassBuilder<SceneDate>& c) {
    c.field("name", &SceneDate::name);
    c.field("time", &SceneDate::time);
    c.field("cishu", &SceneDate::cishu);
    c.method("Add", &SceneDate::Add);
    c.method("SetName", &SceneDate::SetName);
    c.method("SaveDate", &SceneDate::SaveDate);
}
