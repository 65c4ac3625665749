/*
 * Builds an item stack, fetches its description and carries out its use. Both constructors and
 * getds() take the text from lotusText(), so it follows the language current at that moment. Use()
 * changes the player's health and the stack's amount; removing a stack that reaches 0 is left to
 * the caller.
 */
#include "inventory/wpp.h"

#include "core/Component.h"
#include "gamestate/Language.h"
#include "core/Log.h"
#include "player/PanelLink.h"
#include "player/Player.h"
#include "common/Sound.h"

namespace {
// Language.l.Getstring("荷花", Language.l.curlan + 2): without a localisation component the key
// itself stands for the text.
std::string lotusText() {
    const std::string key = "荷花";  // "lotus"
    const Language* lang = Language::l.get();
    return lang ? lang->Getstring(key, static_cast<int>(lang->curlan) + 2) : key;
}
}  // namespace

wpp::wpp() : ds(lotusText()) {}

wpp::wpp(std::string na, std::int32_t ccout, std::string ic) : wpp() {
    wname = std::move(na);
    // Both start equal; Use() lowers only dangqian, so count keeps the starting amount.
    count = dangqian = ccout;
    icoc = std::move(ic);
}

std::string wpp::getds() {
    ds = lotusText();
    return ds;
}

std::int32_t wpp::Use(std::int32_t) {
    // The kind is tested first, so a red lotus returns -1 with neither health nor amount changed.
    if (wp != Descrip::enumWp::hehua) return -1;
    Player* p = Player::_Player.get();
    if (!p) {
        // Nobody to heal: the item stays.
        eng::log().warning("wpp.Use: Player._Player is not there; \"" + wname + "\" is not used");
        return dangqian;
    }
    // +100, never past the maximum.
    p->pd.curBlood = p->pd.curBlood + 100 < p->pd.blood ? p->pd.curBlood + 100 : p->pd.blood;
    // An item is spent even when little or no health was missing.
    dangqian -= 1;
    sound::play(p->object(), "sfx/drink.ogg");
    panels::showHealth(p->healthFraction());
    return dangqian;
}

void wpp::bind(eng::ClassBuilder<wpp>& c) {
    c.field("Id", &wpp::Id);
    c.field("wname", &wpp::wname);
    c.field("count", &wpp::count);
    c.field("ico", &wpp::ico);
    c.field("ds", &wpp::ds);
    c.field("shangxian", &wpp::shangxian);
    c.field("dangqian", &wpp::dangqian);
    c.field("icoc", &wpp::icoc);
    c.field("wp", &wpp::wp);
    c.method("getds", &wpp::getds);
    c.method("Use", &wpp::Use);
}
