/*
 * Reaches the live localisation component by looking it up through reflection on each call, so
 * this code needs no header of the Language class. Both public functions share that lookup and
 * deal with a null result themselves: one gives up, the other returns the fallback.
 */
#include "gamestate/LanguageLink.h"

#include "core/Bind.h"
#include "core/Log.h"

namespace languagelink {

namespace {
// Language.l, when the class is registered and an instance is live.
eng::Component* localisation() {
    const eng::ClassInfo* cls = eng::reflection::findClass("Language");
    const eng::FieldInfo* l = cls ? cls->findField("l") : nullptr;
    // The field is read with no object, which only works for a static one.
    if (!l || !l->isStatic) return nullptr;
    const eng::Value v = l->get(nullptr);
    return v.type() == eng::Value::Type::Component ? v.asComponent().get() : nullptr;
}

// One flag serves both callers, so a gap first met by currentLanguage also silences
// changeLanguage.
void reportMissing(const char* what) {
    static bool reported = false;
    if (reported) return;
    reported = true;
    eng::log().warning(std::string("Language.l is not there: ") + what + " reaches nothing");
}
}  // namespace

void changeLanguage(GLanguage language) {
    eng::Component* c = localisation();
    if (!c) return reportMissing("ChangerLanguage");
    eng::reflection::call(*c->classInfo(), c, "ChangerLanguage", {eng::Convert<GLanguage>::to(language)});
}

int currentLanguage(int fallback) {
    eng::Component* c = localisation();
    if (!c) {
        reportMissing("curlan");
        return fallback;
    }
    const eng::FieldInfo* f = c->classInfo()->findField("curlan");
    if (!f) return fallback;
    const eng::Value v = f->get(c);
    if (v.type() == eng::Value::Type::Enum) return v.asEnum().value;
    return v.isNumber() ? static_cast<int>(v.asFloat()) : fallback;
}

}  // namespace languagelink
