// The revive buttons, the main menu, the name screen and the settings screen.
#include "ui/Screens.h"

#include "ads/AdMobile.h"
#include "common/Missing.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "gamestate/Gsen.h"
#include "gamestate/Language.h"
#include "gamestate/Settings.h"
#include "player/Player.h"
#include "screen/Screen.h"

namespace {
// An unassigned or vanished object is skipped, so a menu may leave any of its panels unset.
void show(const eng::Ref<eng::SceneObject>& o, bool on) {
    if (eng::SceneObject* p = o.get()) p->setActive(on);
}
// Reads the object's own switch, not its parents'; a missing object counts as not shown.
bool shown(const eng::Ref<eng::SceneObject>& o) {
    eng::SceneObject* p = o.get();
    return p && p->activeSelf();
}
Player* player(const char* who) {
    Player* p = Player::_Player.get();
    if (!p) reportMissing(std::string("Player._Player is not there: ") + who + " revives nobody");
    return p;
}
Gsen* state(const char* who) {
    Gsen* g = Gsen::gse.get();
    if (!g) reportMissing(std::string("Gsen.gse is not there: ") + who + " reaches no game state");
    return g;
}
}  // namespace

// ---- UIFH -----------------------------------------------------------------------------------

void UIFH::Fuhuo() {
    // Each step below checks its own object: with no player the miss is reported, yet the count
    // still rises and the advertisement is still asked for.
    object()->setActive(false);
    if (Player* p = player("UIFH.Fuhuo")) p->Fuhuo();
    if (Gsen* g = state("UIFH.Fuhuo")) g->fuhuo += 1;
    if (AdMobile* ads = AdMobile::_instance.get()) ads->ShowRewardedAd();
}

void UIFH::Fuhuo1() {
    object()->setActive(false);
    if (Player* p = player("UIFH.Fuhuo1")) p->Fuhuoyd();
    if (Gsen* g = state("UIFH.Fuhuo1")) g->fuhuo += 1;
    if (AdMobile* ads = AdMobile::_instance.get()) ads->ShowInterstitial1();
}

void UIFH::bind(eng::ClassBuilder<UIFH>& c) {
    c.method("Fuhuo", &UIFH::Fuhuo);
    c.method("Fuhuo1", &UIFH::Fuhuo1);
}

// ---- UIMMai ---------------------------------------------------------------------------------

void UIMMai::onStart() {
    menu = this;
    ColseA();
    show(level, true);
}

void UIMMai::onEnabled() {
    // Taken again at each opening, so after one menu is reopened `menu` points to it even if
    // another started later.
    menu = this;
    if (AdMobile* ads = AdMobile::_instance.get()) ads->ShowInterstitial();
}

void UIMMai::ColseA() {
    // Hides the five sub-panels but not quitAsk, which is opened and closed on its own.
    show(level, false);
    show(role, false);
    show(set, false);
    show(abot, false);
    show(gKx, false);
}

void UIMMai::Sett(eng::Ref<eng::SceneObject> g) {
    // Only hides the others and remembers `g`; showing it is left to the caller, as Open does.
    ColseA();
    danqian = g;
}

void UIMMai::Open(eng::Ref<eng::SceneObject> g) {
    Sett(g);
    show(g, true);
}

bool UIMMai::Back() {
    // The question is tested first because the first page stays active beneath it: otherwise the
    // test below would hold and the key would open the question again instead of closing it.
    if (shown(quitAsk)) {
        QuitNo();
        return true;
    }
    // True only when `level` is the one sub-panel showing. With none showing it is false, and the
    // key brings the first page back.
    const bool firstPage = shown(level) && !shown(role) && !shown(set) && !shown(abot) && !shown(gKx);
    if (firstPage) {
        show(quitAsk, true);
        return true;
    }
    Open(level);
    return true;
}

void UIMMai::QuitYes() {
    eng::log().info("the player left the game from the main menu");
    eng::screen::requestQuit();
}

void UIMMai::AskQuit() { show(quitAsk, true); }

void UIMMai::QuitNo() { show(quitAsk, false); }

void UIMMai::bind(eng::ClassBuilder<UIMMai>& c) {
    c.field("danqian", &UIMMai::danqian);
    c.field("level", &UIMMai::level);
    c.field("role", &UIMMai::role);
    c.field("set", &UIMMai::set);
    c.field("abot", &UIMMai::abot);
    c.field("gKx", &UIMMai::gKx);
    c.field("quitAsk", &UIMMai::quitAsk);
    c.staticField("menu", &UIMMai::menu);
    c.method("ColseA", &UIMMai::ColseA);
    c.method("Sett", &UIMMai::Sett);
    c.method("Open", &UIMMai::Open);
    c.method("Back", &UIMMai::Back);
    c.method("AskQuit", &UIMMai::AskQuit);
    c.method("QuitYes", &UIMMai::QuitYes);
    c.method("QuitNo", &UIMMai::QuitNo);
}

// ---- UIRole ---------------------------------------------------------------------------------

namespace {
// The number of code points of `s`, or -1 when it is not valid UTF-8 (overlong forms, surrogates
// and values beyond U+10FFFF included).
int codePoints(const std::string& s) {
    int n = 0;
    // `n` counts one per sequence, while `i` moves on by the sequence's length at the end of the
    // body.
    for (size_t i = 0; i < s.size(); ++n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length; 0 marks a byte that cannot lead, such as a continuation
        // byte 0x80 to 0xBF.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // string is never read past it.
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) return -1;
        // Keeps the lead byte's payload bits; each continuation byte then adds six. For C3 A9:
        // 0x03, then (0x03 << 6) | 0x29 = 0xE9, one code point.
        unsigned cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (int k = 1; k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d >> 6) != 0x2) return -1;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // The value has to need its length: C0 80 decodes to 0 in two bytes and is refused as
        // overlong.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        i += static_cast<size_t>(len);
    }
    return n;
}
}  // namespace

bool UIRole::validName(const std::string& name, std::string& why) {
    // The checks run in this order because -1 would slip under the length limit; `why` is written
    // only on failure.
    const int n = codePoints(name);
    if (n < 0) {
        why = "the name is not valid UTF-8 text";
        return false;
    }
    // Also catches a name made up only of spaces, tabs and line breaks.
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) {
        why = "the name is empty";
        return false;
    }
    // Code points are counted, not bytes: sixteen three-byte characters take 48 bytes and pass,
    // while seventeen letters are refused whole.
    if (n > kMaxName) {
        why = "the name has " + std::to_string(n) + " characters; at most " + std::to_string(kMaxName) + " are kept";
        return false;
    }
    return true;
}

void UIRole::onStart() {
    if (Gsen* g = Gsen::gse.get())
        if (eng::InputField* f = iput.get()) f->setText(g->prname);
}

void UIRole::onEnabled() {
    Gsen* g = Gsen::gse.get();
    if (!g) return;
    if (eng::Text* t = jb.get()) t->text = std::to_string(g->Jinbi);
    // The name as stored when the screen opens (the game's own while nothing is stored yet):
    // what the field is compared with when the screen closes.
    stored_ = settings::getString(&world(), "P_Name", g->prname);
}

void UIRole::InputName() {
    // Copies the typed text to the game state without saving it. Text that fails the check leaves
    // the last valid name in place, silently; onDisabled does the reporting and saving.
    Gsen* g = Gsen::gse.get();
    eng::InputField* f = iput.get();
    if (!g || !f) return;
    std::string why;
    if (validName(f->text, why)) g->prname = f->text;
}

void UIRole::onDisabled() {
    Gsen* g = Gsen::gse.get();
    eng::InputField* f = iput.get();
    if (!g || !f) return;
    // The stored name, not the one InputName may already have copied from the field: a typed
    // name is saved when the screen closes.
    const std::string stored = stored_;
    if (f->text == stored) return;
    std::string why;
    if (!validName(f->text, why)) {
        eng::log().error("name screen on \"" + object()->path() + "\": " + why + ": the name \"" + stored +
                         "\" is kept");
        // InputName may have copied an earlier valid text: with 16 characters typed and then a
        // 17th, prname holds the 16. Both it and the field go back to the stored name.
        g->prname = stored;
        f->setText(stored);
        return;
    }
    // Set before SaveName, which is handed no name of its own.
    g->prname = f->text;
    g->SaveName();
}

void UIRole::bind(eng::ClassBuilder<UIRole>& c) {
    c.field("jb", &UIRole::jb);
    c.field("iput", &UIRole::iput);
    c.method("InputName", &UIRole::InputName);
}

// ---- UISet ----------------------------------------------------------------------------------

void UISet::onStart() {
    // Lets onEnabled mark the buttons from now on; an opening before this point leaves the marking
    // to onStart.
    started_ = true;
    const GLanguage lg = Gsen::gse ? Gsen::gse->lag : GLanguage::zh_j;
    LgSet(lg);
    tp = lg;
}

void UISet::onEnabled() {
    // Each opening marks the language in force (another settings screen may have changed it).
    if (started_)
        if (Gsen* g = Gsen::gse.get()) LgSet(g->lag);
}

void UISet::LgSet(GLanguage lg) {
    // The language's number is the index here, so this order must match GLanguage's values: 2
    // marks `en`. All five are reset first, so at most one stays marked.
    eng::Ref<eng::Image>* buttons[] = {&zh_j, &zh_f, &en, &jp, &ko};
    for (auto* b : buttons)
        if (eng::Image* im = b->get()) im->picture = back;
    const int i = static_cast<int>(lg);
    // A number outside 0 to 4 leaves every button unselected.
    if (i >= 0 && i < 5)
        if (eng::Image* im = buttons[i]->get()) im->picture = front;
    // Records the choice only; the overload taking an int also applies it through SetLanguage.
    if (Gsen* g = Gsen::gse.get()) g->lag = lg;
}

void UISet::LgSet(int lg) {
    lgl = static_cast<GLanguage>(lg);
    // lgl is a GLanguage, so this calls the marking overload and not itself.
    LgSet(lgl);
    if (Gsen* g = Gsen::gse.get()) g->SetLanguage(lgl);
}

void UISet::onDisabled() {
    Gsen* g = Gsen::gse.get();
    Language* l = Language::l.get();
    if (!g) return;
    // Saved whenever the language shown differs from the stored one (not from the one of the
    // screen's first opening, which would never save a switch back to it).
    const int shownLanguage = static_cast<int>(l ? l->curlan : g->lag);
    // With nothing stored the comparison is with 0, so language 0 is not written then.
    if (shownLanguage != settings::getInt(&world(), "Language", 0)) g->SaveSet();
}

void UISet::bind(eng::ClassBuilder<UISet>& c) {
    c.field("zh_j", &UISet::zh_j);
    c.field("zh_f", &UISet::zh_f);
    c.field("en", &UISet::en);
    c.field("jp", &UISet::jp);
    c.field("ko", &UISet::ko);
    c.field("back", &UISet::back);
    c.field("front", &UISet::front);
    c.field("tp", &UISet::tp);
    c.field("lgl", &UISet::lgl);
    // Both overloads are bound under one name, so each has to be picked by its parameter type.
    c.method("LgSet", eng::overload<GLanguage>(&UISet::LgSet));
    c.method("LgSet", eng::overload<int>(&UISet::LgSet));
}
