/*
 * Keeps the first sink created alive across scene loads and appends debug values to its text. The
 * overloads differ only in how they turn a value into text; none adds a separator, so debug(1)
 * followed by debug(true) appends "1True".
 */
#include "diagnostics/uitestt.h"

#include "core/World.h"
#include "diagnostics/fps.h"

eng::Ref<uitestt> uitestt::instance;

void uitestt::onCreate() {
    if (instance) return;  // a later one stays where it is, unregistered
    instance = this;
    world().keepAcrossLoads(object());
}

void uitestt::debug(const std::string& ob) { t->text += ob; }
void uitestt::debug(int ob) { t->text += std::to_string(ob); }
void uitestt::debug(float ob) { t->text += floatText(ob); }
void uitestt::debug(bool ob) { t->text += ob ? "True" : "False"; }

void uitestt::bind(eng::ClassBuilder<uitestt>& c) {
    c.staticField("instance", &uitestt::instance);
    c.field("t", &uitestt::t);
    c.method("debug", eng::overload<const std::string&>(&uitestt::debug));
    c.method("debug", eng::overload<int>(&uitestt::debug));
    c.method("debug", eng::overload<float>(&uitestt::debug));
    c.method("debug", eng::overload<bool>(&uitestt::debug));
}
