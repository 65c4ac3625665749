/*
 * Writes two small records through the settings functions and exposes them to reflection. SaveDate
 * uses fixed keys, so saving a second one overwrites the first.
 */
#include "gamestate/Records.h"

#include "gamestate/Settings.h"

void SaveDate::SavePDate() {
    settings::setString("pname", name);
    settings::setInt("zcishu", zCishu);
    settings::setInt("money", money);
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
    // Without a name the keys below would shrink to "zcishu" and "money", which SavePDate uses.
    // With name "s1", cishu 3 and time 12.5 they are "cjs1" = "s1", "s1zcishu" = 3 and "s1money" =
    // 12.5.
    if (name.empty()) return;
    settings::setString("cj" + name, name);
    settings::setInt(name + "zcishu", cishu);
    settings::setFloat(name + "money", time);
}

void SceneDate::bind(eng::ClassBuilder<SceneDate>& c) {
    c.field("name", &SceneDate::name);
    c.field("time", &SceneDate::time);
    c.field("cishu", &SceneDate::cishu);
    c.method("Add", &SceneDate::Add);
    c.method("SetName", &SceneDate::SetName);
    c.method("SaveDate", &SceneDate::SaveDate);
}
