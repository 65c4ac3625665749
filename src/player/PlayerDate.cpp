/*
 * Registers the player record's members under the names by which they are reached from outside.
 * The field curBlood is bound directly, whereas the property CurBlood goes through setCurBlood,
 * which notifies the handlers.
 */
#include "player/PlayerDate.h"

void PlayerDate::bind(eng::ClassBuilder<PlayerDate>& c) {
    c.field("Name", &PlayerDate::Name);
    c.field("Level", &PlayerDate::Level);
    c.field("curBlood", &PlayerDate::curBlood);
    c.field("JinBi", &PlayerDate::JinBi);
    c.field("blood", &PlayerDate::blood);
    c.field("Energy", &PlayerDate::Energy);
    c.field("WuLi", &PlayerDate::WuLi);
    c.field("FaLi", &PlayerDate::FaLi);
    c.property("CurBlood", &PlayerDate::getCurBlood, &PlayerDate::setCurBlood);
    c.method("UpdateUI", &PlayerDate::UpdateUI);
    c.method("Save", &PlayerDate::Save);
}
