#include "inventory/wpp.h"

#include "core/Component.h"
#include "core/Log.h"
#include "player/PanelLink.h"
#include "player/Player.h"

namespace {
// Language.l.Getstring("荷花", Language.l.curlan + 2), reached by name: without a localisation
// component the key itself stands for the text.
std::string lotusText() {
    const std::string key = "荷花";  // "lotus"
    const eng::ClassInfo* cls = eng::reflection::findClass("Language");
    const eng::FieldInfo* l = cls ? cls->findField("l") : nullptr;
    if (!l || !l->isStatic) return key;
    const eng::Value v = l->get(nullptr);
    eng::Component* lang = v.type() == eng::Value::Type::Component ? v.asComponent().get() : nullptr;
    if (!lang) return key;
    int cur = 0;
    if (const eng::FieldInfo* f = lang->classInfo()->findField("curlan")) {
        const eng::Value c = f->get(lang);
        cur = c.type() == eng::Value::Type::Enum ? c.asEnum().value : c.isNumber() ? int(c.asFloat()) : 0;
    }
    try {
        const eng::Value r = eng::reflection::call(*lang->classInfo(), lang, "Getstring", {eng::Value(key), eng::Value(cur + 2)});
        return r.type() == eng::Value::Type::String ? r.asString() : key;
    } catch (const std::exception& e) {
        eng::log().error(std::string("wpp: Language.l.Getstring failed: ") + e.what());
        return key;
    }
}
}  // namespace

wpp::wpp() : ds(lotusText()) {}

wpp::wpp(std::string na, std::int32_t ccout, std::string ic) : wpp() {
    wname = std::move(na);
    count = dangqian = ccout;
    icoc = std::move(ic);
}

std::string wpp::getds() {
    ds = lotusText();
    return ds;
}

std::int32_t wpp::Use(std::int32_t) {
    if (wp != Descrip::enumWp::hehua) return -1;
    Player* p = Player::_Player.get();
    if (!p) {
        // Nobody to heal: the item stays.
        eng::log().warning("wpp.Use: Player._Player is not there; \"" + wname + "\" is not used");
        return dangqian;
    }
    // +100, never past the maximum.
    p->pd.curBlood = p->pd.curBlood + 100 < p->pd.blood ? p->pd.curBlood + 100 : p->pd.blood;
    dangqian -= 1;
    panels::redrawHealth();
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
