#include "gamestate/Records.h"

#include "gamestate/Settings.h"

void SaveDate::SavePDate() {
    bool saved = settings::setString("pname", name);
    saved &= settings::setInt("zcishu", zCishu);
    saved &= settings::setInt("money", money);
    if (!saved) settings::unsaved("SaveDate.SavePDate");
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
    bool saved = settings::setString("cj" + name, name);
    saved &= settings::setInt(name + "zcishu", cishu);
    saved &= settings::setFloat(name + "money", time);
    if (!saved) settings::unsaved("SceneDate.SaveDate");
}

void SceneDate::bind(eng::ClassBuilder<SceneDate>& c) {
    c.field("name", &SceneDate::name);
    c.field("time", &SceneDate::time);
    c.field("cishu", &SceneDate::cishu);
    c.method("Add", &SceneDate::Add);
    c.method("SetName", &SceneDate::SetName);
    c.method("SaveDate", &SceneDate::SaveDate);
}
