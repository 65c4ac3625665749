/*
 * Turns a comma-separated table into rows keyed by cell 1 and rewrites the registered texts from
 * them when the language changes. onCreate fills dicLan and publishes the instance in l; onStart
 * collects the widgets, which keep what they show until a switch. The public switches and prive
 * all go through switchTo, which rewrites the texts, records curlan and then calls the listeners.
 * g holds what was asked for and curlan what is shown.
 */
#include "gamestate/Language.h"

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "assets/Assets.h"

namespace {
// Cells 0 and 1 come before the languages, and cell 1 is the key, so the language with value 2 is
// read from cell 4.
int column(GLanguage gg) { return static_cast<int>(gg) + 2; }
bool known(GLanguage gg) { return static_cast<int>(gg) >= 0 && static_cast<int>(gg) <= 4; }

// The offset of the first byte of `s` that does not belong to well-formed UTF-8 (no overlong
// forms, no surrogates, nothing past U+10FFFF), or npos.
size_t badUtf8At(const std::string& s) {
    // Past the end this yields 0, which is below every continuation range, so a sequence cut off
    // by the end of the string is reported without reading outside it.
    const auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    for (size_t i = 0; i < s.size();) {
        const unsigned c = byte(i);
        size_t n = 0;
        // The narrowed ranges keep out what the lead byte alone cannot: E0 80 80 fails because E0
        // needs at least A0 next, and ED A0 80, a surrogate, fails because ED allows at most 9F.
        unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (c < 0x80) n = 1;
        else if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c >= 0xE0 && c <= 0xEF) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        else return i;
        for (size_t k = 1; k < n; ++k) {
            const unsigned b = byte(i + k);
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return i;
        }
        i += n;
    }
    return std::string::npos;
}

// A fault that may be on many lines: said once, at its first line, with how many there are.
struct TableFault {
    int firstLine = 0;
    int lines = 0;
    std::string what;
    void saw(int line, std::string text) {
        if (lines++ == 0) firstLine = line, what = std::move(text);
    }
    void report(const std::string& source) const {
        if (lines)
            eng::log().error(source + ":" + std::to_string(firstLine) + ": " + what +
                             (lines > 1 ? " (" + std::to_string(lines) + " lines like it)" : ""));
    }
};
}  // namespace

void Language::onCreate() {
    eng::time::setTargetFrameRate(fff);
    // addTable keeps a row already in dicLan, so rows left from before would win over those read
    // here.
    dicLan.clear();
    l = this;
    std::string error;
    if (auto text = eng::assets::readText(ta, error)) {
        addTable(*text, ta);
    } else {
        eng::log().error("Language: cannot read the translation table \"" + ta + "\": " + error +
                         "; texts keep what they show");
    }
}

void Language::onStart() { registerTexts(); }

// Builds the list anew from the widgets present at this moment; a switch does not rewrite one
// created later. Without the root the list stays empty, and a switch then only records the
// language and notifies.
void Language::registerTexts() {
    textList.clear();
    eng::SceneObject* root = world().find("Canvasz");
    if (!root) {
        eng::log().warning("Language: no active object named \"Canvasz\"; no texts are registered");
        return;
    }
    for (eng::Text* t : root->getComponentsInTree<eng::Text>(true))
        if (t->object()->name() != "Text") textList.emplace_back(t);
}

void Language::addTable(const std::string& text, const std::string& source) {
    // Lines split at line feeds, empty ones dropped (a carriage return stays in its line); the
    // first line left is the header. Cells split at every comma, with no quoting.
    std::unordered_map<std::string, int> lineOf;  // key -> line of this text that brought it
    TableFault wide, carriageReturn, notUtf8, nul, byteOrderMark, emptyKey;
    size_t headerCells = 0;
    int rows = 0;
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        // Empty lines are counted before they are dropped, so the numbers in the log match the
        // lines of the source text.
        ++lineNo;
        pos = end + 1;
        if (line.empty()) continue;
        if (line.back() == '\r')
            carriageReturn.saw(lineNo, "the line ends in a carriage return (saved with Windows line ends?), which "
                                       "stays in its last cell");
        if (const size_t bad = badUtf8At(line); bad != std::string::npos)
            notUtf8.saw(lineNo, "byte " + std::to_string(bad + 1) + " of the line is not UTF-8 text");
        if (const size_t at = line.find('\0'); at != std::string::npos)
            nul.saw(lineNo, "byte " + std::to_string(at + 1) + " of the line is a NUL, where a shown text stops");
        // A byte-order mark belongs only at the very start of the file (two files joined?).
        if (const size_t at = line.find("\xEF\xBB\xBF", lineNo == 1 ? 1 : 0); at != std::string::npos)
            byteOrderMark.saw(lineNo, "byte " + std::to_string(at + 1) + " of the line is a byte-order mark, which "
                                      "stays in its cell (two files joined?)");
        std::vector<std::string> cells;
        size_t from = 0;
        // Empty cells are kept to hold the columns in place: "a,,b," gives four cells, the second
        // and the last empty.
        for (;;) {
            const size_t comma = line.find(',', from);
            cells.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        if (headerCells == 0) {
            headerCells = cells.size();
            continue;
        }
        ++rows;
        const std::string where = source + ":" + std::to_string(lineNo) + ": ";
        if (cells.size() < 2) {
            eng::log().error(where + "a row without a key is left out");
            continue;
        }
        const std::string& key = cells[1];
        if (key.empty()) {
            emptyKey.saw(lineNo, "a row with an empty key is left out");
            continue;
        }
        // A short row is still stored. With five cells, the languages with values 0 to 2 are found
        // in cells 2 to 4, and for the other two Getstring falls back.
        if (cells.size() < 7)
            eng::log().error(where + "the row of \"" + key + "\" has " + std::to_string(cells.size()) +
                             " cells, 7 expected; the languages it lacks show the key or keep their text");
        else if (cells.size() > headerCells)
            wide.saw(lineNo, "the row of \"" + key + "\" has " + std::to_string(cells.size()) + " cells, the header " +
                                 std::to_string(headerCells) + " (a comma inside a text moves every cell after it)");
        // dicLan may hold rows of an earlier table while lineOf knows this text alone, so a key
        // brought by an earlier call is reported without a line number.
        if (dicLan.count(key)) {
            auto first = lineOf.find(key);
            eng::log().error(where + "the key \"" + key + "\" is repeated" +
                             (first != lineOf.end() ? " (first on line " + std::to_string(first->second) + ")" : "") +
                             "; the first row is kept");
            continue;
        }
        lineOf.emplace(key, lineNo);
        dicLan.emplace(key, std::move(cells));
    }
    for (const TableFault* fault : {&wide, &carriageReturn, &notUtf8, &nul, &byteOrderMark, &emptyKey}) fault->report(source);
    if (rows == 0)
        eng::log().error(source + ": the translation table has " + (headerCells ? "a header and no rows" : "no lines") +
                         "; texts keep what they show");
}

std::string Language::Getstring(const std::string& a, int a2) const {
    auto it = dicLan.find(a);
    if (it == dicLan.end() || a2 < 0 || static_cast<size_t>(a2) >= it->second.size()) return a;
    return it->second[static_cast<size_t>(a2)];
}

// The lookup goes by object name, not by the text shown, so it still finds the row after the text
// has been translated. An empty reference gives an empty string.
std::string Language::Getstring(eng::Ref<eng::Text> at, int a2) const {
    const eng::Text* t = at.get();
    if (!t) return {};
    auto it = dicLan.find(t->object()->name());
    if (it == dicLan.end() || a2 < 0 || static_cast<size_t>(a2) >= it->second.size()) return t->text;
    return it->second[static_cast<size_t>(a2)];
}

// For zh_j the name itself is the text and the table is not consulted; for the others a name with
// no row comes back unchanged.
std::string Language::byName(const std::string& name, GLanguage gg) const {
    return gg == GLanguage::zh_j ? name : Getstring(name, column(gg));
}

// The four switches differ in two things only: whether the texts take the language's font size,
// and whether a text is looked up by its row in the tables or by its object's name.
void Language::switchTo(GLanguage to, bool resize, bool byObjectName) {
    // Asking for the language already shown ends here: no text or font size is touched and no
    // listener is called.
    if (curlan == to) return;
    // A value outside 0 to 4 has no column, so the texts stay as they are, yet it is still
    // recorded in curlan and passed to the listeners.
    if (known(to))
        for (auto& r : textList)
            if (eng::Text* t = r.get()) {
                if (resize) t->fontSize = fontSizeFor(to);
                t->text = byObjectName ? byName(t->object()->name(), to) : Getstring(r, column(to));
            }
    // Set before notify, so a listener that reads curlan sees the new language, and one that asks
    // for it again returns at the first test instead of starting another round.
    curlan = to;
    notify(to);
}

void Language::ChangerLanguage(GLanguage gg) {
    g = gg;
    switchTo(gg, false, false);
}

void Language::ChangerLanguage() { switchTo(g, true, false); }

void Language::ChangerLanguage1(GLanguage gg) {
    g = gg;
    switchTo(gg, false, true);
}

void Language::ChangerLanguage1() { switchTo(g, true, true); }

int Language::fontSizeFor(GLanguage language) {
    switch (language) {
        case GLanguage::zh_j:
        case GLanguage::zh_f: return 30;
        case GLanguage::en:
        case GLanguage::ko: return 19;
        case GLanguage::ja: return 15;
    }
    return 19;
}

// Puts the mapped language in g and lets the switch without an argument apply it, font sizes
// included. Other returns before that, so neither g nor the texts change.
void Language::prive(SystemLanguage sysl) {
    switch (sysl) {
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
        case SystemLanguage::Hungarian:
        case SystemLanguage::Unknown: g = GLanguage::zh_j; break;
        case SystemLanguage::ChineseTraditional: g = GLanguage::zh_f; break;
        case SystemLanguage::English: g = GLanguage::en; break;
        case SystemLanguage::Japanese: g = GLanguage::ja; break;
        case SystemLanguage::Korean: g = GLanguage::ko; break;
        default:
            if (static_cast<int>(sysl) > static_cast<int>(SystemLanguage::Other)) {  // beyond the known values
                g = GLanguage::zh_j;
                break;
            }
            return;  // another language: nothing changes
    }
    ChangerLanguage();
}

int Language::addChangeHandle(changel listener) {
    const int id = nextHandle_++;
    changeHandle_.emplace_back(id, std::move(listener));
    return id;
}

void Language::removeChangeHandle(int id) {
    std::erase_if(changeHandle_, [id](const auto& e) { return e.first == id; });
}

void Language::notify(GLanguage gg) {
    if (changeHandle_.empty()) return;
    // A listener may add or remove listeners: the ones there now are notified.
    const auto listeners = changeHandle_;
    // Going through the copy also means that a listener removed during the round is still called
    // in it, and one added waits for the next switch.
    for (const auto& [id, fn] : listeners) {
        try {
            fn(gg);
        } catch (const std::exception& e) {
            eng::log().error("Language: a changeHandle listener failed: " + std::string(e.what()));
        }
    }
}

// languagelink reaches l, curlan and ChangerLanguage by these names through reflection, so
// renaming one here would cut that link.
void Language::bind(eng::ClassBuilder<Language>& c) {
    c.field("syslangu", &Language::syslangu);
    c.staticField("l", &Language::l);
    c.field("tj", &Language::tj);
    c.field("kh", &Language::kh);
    c.field("fc", &Language::fc);
    c.field("fff", &Language::fff);
    c.field("ta", &Language::ta);
    c.field("g", &Language::g);
    c.field("tjs", &Language::tjs);
    c.field("tjs1", &Language::tjs1);
    c.field("curlan", &Language::curlan);
    c.field("textList", &Language::textList);
    c.method("Textadd", &Language::Textadd);
    c.method("Getstring", eng::overload<const std::string&, int>(&Language::Getstring));
    c.method("Getstring", eng::overload<eng::Ref<eng::Text>, int>(&Language::Getstring));
    c.method("ChangerLanguage", eng::overload<GLanguage>(&Language::ChangerLanguage));
    c.method("ChangerLanguage", eng::overload<>(&Language::ChangerLanguage));
    c.method("ChangerLanguage1", eng::overload<GLanguage>(&Language::ChangerLanguage1));
    c.method("ChangerLanguage1", eng::overload<>(&Language::ChangerLanguage1));
    c.method("prive", &Language::prive);
}
