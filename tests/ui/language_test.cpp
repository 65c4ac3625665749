// Localisation: the table parser and its faults, lookups, the switches and their listeners, and
// the real table against the first scene.
#include <set>

#include "UiFixture.h"
#include "gamestate/Language.h"
#include "widgets/Text.h"

using namespace eng;

namespace {

struct Lang : UiFixture {
    // A Language on its own object (no table asset) and a "Canvasz" with texts named `names`.
    Language* make(const std::string& table, std::initializer_list<const char*> names) {
        SceneObject* canvas = world->createObject("Canvasz");
        for (const char* n : names) {
            auto* t = world->createObject(n, canvas)->addComponent<Text>();
            t->text = std::string("orig-") + n;
        }
        SceneObject* o = world->createObject("Lang");
        o->setActive(false);
        auto* l = o->addComponent<Language>();
        l->ta = "text/none.csv";
        o->setActive(true);
        l->addTable(table, "t.csv");
        frame();  // start: registers the texts
        return l;
    }
    Text* text(const char* name) { return world->findByPath(std::string("/Canvasz/") + name)->getComponent<Text>(); }
};

const char* kTable =
    "id,key,zh_j,zh_f,en,ja,ko\n"
    "1,保存,甲,乙,丙,丁,戊\n"
    "2,Title,标题,標題,Title,タイトル,제목\n";

}  // namespace

TEST_F(Lang, ParsesRowsByCommaAndLooksUpByKey) {
    Language* l = make(kTable, {});
    EXPECT_EQ(l->Getstring("保存", 4), "丙");
    EXPECT_EQ(l->Getstring("保存", 0), "1");  // cell 0 is there, just never used for a language
    EXPECT_EQ(l->Getstring("不在", 4), "不在");
    EXPECT_EQ(l->Getstring("保存", 9), "保存");  // no such cell: the key, as for a missing key
    EXPECT_EQ(linesWith("t.csv"), 0);
}

TEST_F(Lang, TableFaultsAreReportedWithTheirLineAndKeepTheRest) {
    // Empty lines are dropped (they still count as lines); a carriage return stays in its cell.
    Language* l = make(
        "\n"
        "id,key,zh_j,zh_f,en,ja,ko\n"
        "1,A,a0,a1,a2,a3,a4\r\n"
        "\n"
        "2,Short,s0,s1\n"
        "3,A,again,x,x,x,x\n"
        "lonely\n"
        "4,B,b0,b1,b2,b3,b4\n",
        {});
    EXPECT_EQ(l->Getstring("A", 6), "a4\r");
    EXPECT_EQ(l->Getstring("A", 2), "a0");  // the first row of a repeated key is kept
    EXPECT_EQ(l->Getstring("Short", 3), "s1");
    EXPECT_EQ(l->Getstring("Short", 4), "Short");  // the missing language shows the key
    EXPECT_EQ(l->Getstring("B", 4), "b2");       // rows after the faults are all there
    EXPECT_EQ(linesWith("t.csv:5: the row of \"Short\" has 4 cells"), 1);
    EXPECT_EQ(linesWith("t.csv:6: the key \"A\" is repeated (first on line 3)"), 1);
    EXPECT_EQ(linesWith("t.csv:7: a row without a key"), 1);
}

// Faults that used to pass without a word: each kind is said once, at its first line, with
// how many lines have it; the table is still read as before.
TEST_F(Lang, SilentTableFaultsAreEachReportedOnceAtTheirFirstLine) {
    using namespace std::string_literals;
    const std::string header = "id,key,zh_j,zh_f,en,ja,ko\n";
    struct Case {
        const char* name;
        std::string table;
        std::string report;  // the one line about t.csv
    };
    const Case cases[] = {
        {"more cells than the header", header + "1,A,a,b,c,d,e\n2,B,Hello, world,x,y,z,w\n3,C,1,2,3,4,5,6\n",
         "t.csv:3: the row of \"B\" has 8 cells, the header 7 (a comma inside a text moves every cell after it) "
         "(2 lines like it)"},
        {"Windows line ends", "id,key,zh_j,zh_f,en,ja,ko\r\n1,A,a,b,c,d,e\r\n2,B,a,b,c,d,e\r\n",
         "t.csv:1: the line ends in a carriage return (saved with Windows line ends?), which stays in its last "
         "cell (3 lines like it)"},
        {"a byte that is not UTF-8", header + "1,A,a,b,c,d,e\n2,B,\xff,b,c,d,e\n", "t.csv:3: byte 5 of the line is not UTF-8"},
        {"an overlong form and a surrogate", header + "1,A,\xc0\xaf,b,c,d,e\n2,B,\xed\xa0\x80,b,c,d,e\n",
         "t.csv:2: byte 5 of the line is not UTF-8 text (2 lines like it)"},
        {"a cut-off character at the end", header + "1,A,a,b,c,d,\xe6\xb1\n", "t.csv:2: byte 13 of the line is not UTF-8"},
        {"a NUL in a cell", header + "1,A,a,b,c,d,e\n2,B,a\0b,b,c,d,e\n"s,
         "t.csv:3: byte 6 of the line is a NUL, where a shown text stops"},
        {"a byte-order mark mid-line", header + "1,A,a,b,c,d,e\n2,B,\xEF\xBB\xBF" "a,b,c,d,e\n",
         "t.csv:3: byte 5 of the line is a byte-order mark"},
        {"empty keys", header + "1,A,a,b,c,d,e\n2,,a,b,c,d,e\n3,,a,b,c,d,e\n",
         "t.csv:3: a row with an empty key is left out (2 lines like it)"},
        {"nothing at all", "", "t.csv: the translation table has no lines"},
        {"only empty lines", "\n\n", "t.csv: the translation table has no lines"},
        {"only the header", header, "t.csv: the translation table has a header and no rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture->clear();
        Language* l = make(c.table, {});
        EXPECT_EQ(linesWith(c.report), 1);
        EXPECT_EQ(linesWith("t.csv"), 1);
        const bool hasRows = c.table.find("1,A,") != std::string::npos;
        EXPECT_EQ(l->dicLan.count("A"), hasRows ? 1u : 0u);
    }
    // Four languages' worth of well-formed text, in every length of UTF-8, says nothing.
    capture->clear();
    make(header + "1,K,荷花,荷花,lotus ✓,ハス,연꽃 \xf0\x9f\x8c\xb8\n", {});
    EXPECT_EQ(linesWith("t.csv"), 0);
    // Nor does a byte-order mark where it belongs, at the start of the file.
    make("\xEF\xBB\xBF" + header + "1,K,a,b,c,d,e\n", {});
    EXPECT_EQ(linesWith("t.csv"), 0);
}

TEST_F(Lang, SwitchRetranslatesRegisteredTextsThenNotifiesListeners) {
    Language* l = make(kTable, {"Title", "Other", "Text", "Text"});
    EXPECT_EQ(l->textList.size(), 2u);  // both widgets named "Text" are left out
    std::vector<int> seen;
    std::vector<int> curlanSeen;
    l->addChangeHandle([&](GLanguage g) {
        seen.push_back(static_cast<int>(g));
        curlanSeen.push_back(static_cast<int>(l->curlan));
    });
    l->ChangerLanguage(GLanguage::zh_j);  // already shown: nothing at all
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(text("Title")->text, "orig-Title");

    l->ChangerLanguage(GLanguage::en);
    EXPECT_EQ(text("Title")->text, "Title");
    EXPECT_EQ(text("Other")->text, "orig-Other");  // not a key: keeps its text
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(curlanSeen, std::vector<int>{2});
    l->ChangerLanguage(GLanguage::ja);
    EXPECT_EQ(text("Title")->text, "タイトル");
    EXPECT_EQ(text("Other")->text, "orig-Other");

    // A language outside 0..4 changes no text but is taken and announced.
    l->ChangerLanguage(static_cast<GLanguage>(7));
    EXPECT_EQ(text("Title")->text, "タイトル");
    EXPECT_EQ(static_cast<int>(l->curlan), 7);
    EXPECT_EQ(seen.back(), 7);
}

TEST_F(Lang, SwitchVariantsWithFontSizesAndByName) {
    Language* l = make(kTable, {"Title", "Other"});
    l->g = GLanguage::ja;
    l->ChangerLanguage();
    EXPECT_EQ(text("Title")->fontSize, 15);
    EXPECT_EQ(text("Title")->text, "タイトル");
    l->ChangerLanguage1(GLanguage::zh_j);  // language 0 by name: the object name itself
    EXPECT_EQ(text("Title")->text, "Title");
    EXPECT_EQ(text("Title")->fontSize, 15);  // this one sets no font sizes
    l->ChangerLanguage1(GLanguage::zh_f);
    EXPECT_EQ(text("Title")->text, "標題");
    EXPECT_EQ(text("Other")->text, "Other");  // a name that is not a key shows the name
    const std::pair<SystemLanguage, int> cases[] = {
        {SystemLanguage::Korean, 4},  {SystemLanguage::ChineseTraditional, 1}, {SystemLanguage::Hungarian, 0},
        {SystemLanguage::English, 2}, {SystemLanguage::Other, 2},             {static_cast<SystemLanguage>(99), 0},
    };
    for (auto [sys, expected] : cases) {
        l->prive(sys);
        EXPECT_EQ(static_cast<int>(l->g), expected) << static_cast<int>(sys);
        EXPECT_EQ(static_cast<int>(l->curlan), expected);
    }
    EXPECT_EQ(text("Title")->fontSize, 30);
}

TEST_F(Lang, WithoutCanvaszNothingIsRegisteredAndItSaysSo) {
    SceneObject* o = world->createObject("Lang");
    auto* l = o->addComponent<Language>();
    frame();
    EXPECT_TRUE(l->textList.empty());
    EXPECT_EQ(linesWith("no active object named \"Canvasz\""), 1);
    l->ChangerLanguage(GLanguage::en);  // still switches and notifies
    EXPECT_EQ(l->curlan, GLanguage::en);
}

TEST_F(Lang, TheRealTableCoversEveryTextOfTheFirstSceneInAllLanguages) {
    loadMain();
    Language* l = Language::l.get();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(linesWith("translations.csv:"), 0);  // no faults in the table
    EXPECT_EQ(time::targetFrameRate(), 60);
    std::set<std::string> names;
    size_t registered = 0;
    for (Text* t : world->findByPath("/Canvasz")->getComponentsInTree<Text>(true))
        if (t->object()->name() != "Text") {
            names.insert(t->object()->name());
            ++registered;
        }
    EXPECT_EQ(l->textList.size(), registered);
    ASSERT_GE(names.size(), 15u);
    std::vector<std::string> keys(names.begin(), names.end());
    for (const char* k : {"关1", "关2", "挑战次数", "荷花"}) keys.push_back(k);
    for (const std::string& key : keys) {
        auto it = l->dicLan.find(key);
        ASSERT_NE(it, l->dicLan.end()) << key;
        ASSERT_GE(it->second.size(), 7u) << key;
        for (int c = 2; c <= 6; ++c) EXPECT_FALSE(it->second[c].empty()) << key << " column " << c;
    }
    for (int c = 2; c <= 6; ++c) {
        const std::string t = l->Getstring("挑战次数", c);
        for (const char* mark : {"@1", "@2", "@3"}) EXPECT_NE(t.find(mark), std::string::npos) << c;
    }
    // What the scene shows is the simplified Chinese column, so language 0 at start changes nothing.
    for (auto& r : l->textList) EXPECT_EQ(r->text, l->Getstring(r, 2)) << r->object()->path();
    // Every language reaches every registered text.
    for (int g : {2, 1, 3, 4, 0}) {
        l->ChangerLanguage(static_cast<GLanguage>(g));
        for (auto& r : l->textList)
            EXPECT_EQ(r->text, l->dicLan.at(r->object()->name())[static_cast<size_t>(g) + 2]) << r->object()->path();
    }
}
