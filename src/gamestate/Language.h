#pragma once
// Language: the localisation component. It loads the translation table (a comma-separated text
// asset: key in cell 1, the five languages in cells 2 to 6), registers every text widget under
// the UI root "Canvasz" when it starts, and retranslates them all when the language changes.
// Other parts translate their own texts with Getstring. Everyone reaches it through Language::l.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "gamestate/GLanguage.h"
#include "widgets/Text.h"

/// The platform's language setting, in the platform's order; Unknown is the last known value.
/// The platform's language, as far as the game tells languages apart: the values the mapping to a
/// game language names, and `Other` for every language it leaves alone.
enum class SystemLanguage { Chinese, ChineseSimplified, ChineseTraditional, English, Japanese, Korean, Hungarian, Unknown, Other };

class Language : public eng::Component {
public:
    /// The listener signature: the new language.
    using changel = std::function<void(GLanguage)>;

    SystemLanguage syslangu = SystemLanguage::Unknown;  // not used by any operation
    static inline eng::Ref<Language> l;                 // the newest instance
    eng::Ref<eng::Text> tj, kh, fc;                     // not used by any operation
    std::int32_t fff = 60;                              // target frame rate, applied at creation
    /// The translation table: key -> the whole row of cells.
    std::unordered_map<std::string, std::vector<std::string>> dicLan;
    std::string ta = "text/translations.csv";           // the table's text asset
    GLanguage g = GLanguage::zh_j;                      // the language last requested
    std::vector<std::string> tjs{"保护", "保護", "shield", "保護", "보호"};  // "protect"; nothing reads it
    std::vector<std::string> tjs1{"开火", " 開火", "fire", "直火", "사격"};  // "open fire"; nothing reads it
    GLanguage curlan = GLanguage::zh_j;                 // the language shown
    std::vector<eng::Ref<eng::Text>> textList;          // the registered texts

    void onCreate() override;
    void onStart() override;

    /// Parses a table and adds its rows to dicLan (see addTable).
    void Textadd(const std::string& a) { addTable(a, "translation table"); }
    /// Faults (a row of fewer than seven cells, a row without a key, a repeated key) are logged
    /// with `source` and their line number; see docs/decisions.md for what is kept.
    void addTable(const std::string& text, const std::string& source);
    /// Cell `a2` of the row with key `a`; `a` itself when there is no such key (or cell).
    std::string Getstring(const std::string& a, int a2) const;
    /// Cell `a2` of the row keyed by the widget's object name; its current text when there is none.
    std::string Getstring(eng::Ref<eng::Text> at, int a2) const;
    void ChangerLanguage(GLanguage gg);
    void ChangerLanguage();
    void ChangerLanguage1(GLanguage gg);
    void ChangerLanguage1();
    void prive(SystemLanguage sysl);

    /// changeHandle: listeners notified after each switch, in the order they were added. The id
    /// removes the listener again; a listener owned by a component removes itself when it goes.
    int addChangeHandle(changel listener);
    void removeChangeHandle(int id);
    size_t changeHandleCount() const { return changeHandle_.size(); }

    /// The font size for a language in the switches that set font sizes (30, 30, 19, 15, 19).
    static int fontSizeFor(GLanguage language);

    static void bind(eng::ClassBuilder<Language>& c);

private:
    void registerTexts();
    void notify(GLanguage gg);
    /// The one body of the four switches: to `to` unless it is the language shown, every text
    /// rewritten (and given the language's font size when `resize`), looked up by its row or,
    /// `byObjectName`, by its object's name; then the listeners hear of it.
    void switchTo(GLanguage to, bool resize, bool byObjectName);
    std::string byName(const std::string& name, GLanguage gg) const;
    std::vector<std::pair<int, changel>> changeHandle_;
    int nextHandle_ = 1;
};
