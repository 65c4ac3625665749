// The run's screens on the first scene, with a store of their own: the stage panel, the results
// panel, the revive buttons, the name and settings screens and the backpack's two panels.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "UiFixture.h"
#include "gamestate/Gsen.h"
#include "adnet/SimulatedAdNetwork.h"
#include "ads/AdMobile.h"
#include "gamestate/Language.h"
#include "inventory/ItemPanels.h"
#include "levels/SceneLoaders.h"
#include "levels/SpainPos.h"
#include "player/Player.h"
#include "input/Keys.h"
#include "store/Store.h"
#include "ui/Back.h"
#include "ui/Screens.h"
#include "ui/StagePanels.h"
#include "ui/UIManger.h"
#include "ui/UISMain.h"
#include "widgets/Image.h"
#include "widgets/InputField.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"

using namespace eng;

namespace {
struct Screens : UiFixture {
    Screens() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ui-screens-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        store = std::make_unique<Store>((dir / "store.db").string());
        runtime->useStore(store.get());
        Player::pk = packet();
        loadMain();
        frame();
    }
    ~Screens() override {
        runtime->useStore(nullptr);
        store.reset();
        std::filesystem::remove_all(dir);
    }
    SceneObject* at(const std::string& path) {
        SceneObject* o = world->findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    template <class T>
    T* comp(const std::string& path) {
        SceneObject* o = at(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    std::string text(const std::string& path) { return comp<Text>(path)->text; }
    std::filesystem::path dir;
    std::unique_ptr<Store> store;
};
struct UiFixtureStage : UiFixture {};

// The game on a copy of its assets whose second stage's scene file is broken: a stage that cannot
// load, as when its file is bad or (on the page) never came.
struct BrokenStage : Screens {
    BrokenStage() {
        assets = dir / "assets";
        std::filesystem::copy(GAME_ASSET_DIR, assets, std::filesystem::copy_options::recursive);
        std::filesystem::rename(assets / "scenes/Stage2.json", dir / "Stage2.json");
        write("{ \"objects\": [ ");  // cut short
        runtime->useStore(nullptr);
        restart(assets.string());
        runtime->useStore(store.get());
        loadMain();
        frame();
    }
    void write(const std::string& text) {
        std::FILE* f = std::fopen((assets / "scenes/Stage2.json").c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    // Frames until the load behind the loading screen has ended, one way or the other.
    void settle() {
        for (int i = 0; i < 600 && (at("/Canvasz/changeMap")->activeSelf() || i < 3); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frame();
        }
    }
    std::filesystem::path assets;
};
}  // namespace

TEST_F(BrokenStage, AStageThatCannotLoadBringsTheMenuBackWithAMessageAndStartTriesAgain) {
    SceneObject* menu = at("/MainMenu");
    comp<UIGKX>("/MainMenu/Stage")->show(2);
    UIGKX* gkx = comp<UIGKX>("/MainMenu/Stage");
    gkx->Go();
    EXPECT_FALSE(menu->activeSelf()) << "the menu steps aside for the loading screen";
    settle();
    EXPECT_EQ(scenes->activeScene(), "Main");
    EXPECT_FALSE(at("/Canvasz/changeMap")->activeSelf());
    EXPECT_GE(linesWith("could not load scene \"Stage2\""), 1);
    // Not a dead end: the menu is back on the stage panel, and a line says what happened.
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_TRUE(at("/MainMenu/Stage")->activeInHierarchy());
    EXPECT_TRUE(at("/MainMenu/Stage/StageGo")->activeInHierarchy());
    SceneObject* notice = world->find("SaveNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(notice->findChild("Strip")->findChild("Text")->getComponent<Text>()->text, "这一关没能载入：请再选一次开始");
    EXPECT_EQ(Gsen::gse->SenenKfcs, 0) << "a stage that never came up is no attempt";
    // The file mended, Start again brings the stage up.
    std::filesystem::remove(assets / "scenes/Stage2.json");
    std::filesystem::copy_file(dir / "Stage2.json", assets / "scenes/Stage2.json");
    gkx->Go();
    EXPECT_FALSE(notice->activeSelf()) << "the line of the failed try stays over the new one";
    EXPECT_EQ(comp<Slider>("/Canvasz/changeMap/Progress")->value, 0.0f) << "the bar starts full";
    for (int i = 0; i < 4000 && scenes->activeScene() != "Stage2"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frame();
    }
    EXPECT_EQ(scenes->activeScene(), "Stage2");
}

TEST_F(Screens, StagePanelShowsPictureNameAndRecordAndRefusesWhatIsNotThere) {
    UIGKX* gkx = comp<UIGKX>("/MainMenu/Stage");
    ASSERT_NE(gkx, nullptr);
    Image* pic = comp<Image>("/MainMenu/Stage/StagePicture");
    gkx->show(1);
    EXPECT_EQ(pic->picture, "textures/ui/stage1.png");
    EXPECT_EQ(text("/MainMenu/Stage/StageName"), "第一关\r\n雷鸣殿");
    // A stage beyond the pictures shows the default one; a missing key shows the key itself.
    gkx->show(5);
    EXPECT_EQ(gkx->guan, 5);
    EXPECT_EQ(pic->picture, gkx->defico);
    gkx->object()->setActive(false);
    gkx->object()->setActive(true);
    EXPECT_EQ(text("/MainMenu/Stage/StageName"), "关5");
    // A picture in the list whose file is not there: a message, and the default picture.
    gkx->listIco.resize(3);
    gkx->listIco[2] = "textures/ui/no_such_stage.png";
    gkx->show(2);
    EXPECT_EQ(pic->picture, gkx->defico);
    EXPECT_EQ(linesWith("the picture \"textures/ui/no_such_stage.png\" of stage 2 cannot be shown"), 1);
    // A stage whose scene is not in the scene list: a message, no attempt counted, nothing loads.
    gkx->scenes = {"", "TestStage", "NoSuchStage"};
    gkx->Go();
    EXPECT_EQ(linesWith("stage 2's scene \"NoSuchStage\" is not in the scene list: nothing loads"), 1);
    EXPECT_EQ(Gsen::gse->SenenKfcs, 0);
    EXPECT_FALSE(at("/Canvasz/changeMap")->activeSelf());
    EXPECT_EQ(store->getInt("Scene_kf_Cs", -1), -1);
}

TEST_F(Screens, RecordTextReplacesItsThreeMarksInOrderAndFollowsTheLanguageAtOnce) {
    EXPECT_EQ(UIGKX::recordText("a@1 b@2 c@3 d", 4, 61.25f, 2), "a4 b61.25 c2 d");
    EXPECT_EQ(UIGKX::recordText("@2|@2", 0, 0.0f, 0), "0.00|0.00");
    EXPECT_EQ(UIGKX::recordText("@2", 0, 95.5f, 0), "95.50");
    EXPECT_EQ(UIGKX::recordText("@2", 0, 430.4949f, 0), "430.49");  // as the run's own time shows
    UIGKX* gkx = comp<UIGKX>("/MainMenu/Stage");
    Gsen::gse->SenenKfcs = 4;
    Gsen::gse->SenenKftimezk = 61.25f;
    Gsen::gse->SenenKfFhcs = 2;
    gkx->show(1);
    frame();  // the panel starts (and listens to language switches) with its first frame
    EXPECT_EQ(text("/MainMenu/Stage/StageRecord"), "挑战次数：4  最佳用时：61.25 秒  复活次数：2");
    Gsen::gse->SetLanguage(GLanguage::en);  // the panel is open: the record follows at once
    EXPECT_EQ(text("/MainMenu/Stage/StageRecord"), "Attempts: 4  Best time: 61.25 s  Revivals: 2");
    EXPECT_EQ(text("/MainMenu/Stage/StageName"), "第一关\r\n雷鸣殿");  // the name on the next enable
    gkx->object()->setActive(false);
    gkx->object()->setActive(true);
    EXPECT_EQ(text("/MainMenu/Stage/StageName"), "Stage 1\r\nThe Thunder Hall");
}

TEST_F(Screens, AStageWithoutABestTimeSaysSoInEachLanguageInsteadOfZeroSeconds) {
    // A best time of 0 means no run was cleared yet: the record names no time, in every language
    // (and the revivals of a best run that does not exist are not shown).
    Gsen::gse->SenenKfcs = 3;
    Gsen::gse->SenenKftimezk = 0.0f;
    Gsen::gse->SenenKfFhcs = 0;
    UIGKX* gkx = comp<UIGKX>("/MainMenu/Stage");
    gkx->show(1);
    frame();
    const std::pair<GLanguage, const char*> shown[] = {
        {GLanguage::zh_j, "挑战次数：3  最佳用时：暂无记录"},
        {GLanguage::zh_f, "挑戰次數：3  最佳用時：暫無記錄"},
        {GLanguage::en, "Attempts: 3  Best time: no record yet"},
        {GLanguage::ja, "挑戦回数：3  ベストタイム：まだ記録なし"},
        {GLanguage::ko, "도전 횟수: 3  최고 기록: 아직 없음"}};
    for (auto [language, text_] : shown) {
        Gsen::gse->SetLanguage(language);
        EXPECT_EQ(text("/MainMenu/Stage/StageRecord"), text_);
    }
    // The first cleared run's time replaces the note.
    Gsen::gse->SenenKftimezk = 42.5f;
    gkx->Reflash();
    EXPECT_EQ(text("/MainMenu/Stage/StageRecord"), "도전 횟수: 3  최고 기록: 42.50초  부활 횟수: 0");
}

TEST_F(Screens, ResultsSaveTheRunsOwnClearTimeByTheBestTimeRuleEachTimeTheyOpen) {
    UIJL* jl = comp<UIJL>("/Canvasz/Results");
    ASSERT_NE(jl, nullptr);
    struct Case {
        float runSeconds, best;
    } cases[] = {{3.0f, 3.0f}, {5.0f, 3.0f}, {2.0f, 2.0f}, {2.0f, 2.0f}};
    SpainPos::ScenePos->transformbos = at("/SpawnPoints/Start");  // a stage with a boss: its runs count
    for (const Case& c : cases) {
        stageArrived();
        for (int i = 0; i < int(c.runSeconds * 50.0f + 0.5f); ++i) frame(0.02f);
        jl->Open();
        EXPECT_NEAR(jl->ti, c.runSeconds, 0.03f);
        EXPECT_NEAR(store->getFloat("Scene_kf_timezk", -1.0f), c.best, 0.03f) << c.runSeconds;
        EXPECT_NE(text("/Canvasz/Results/Text").find("本次用时"), std::string::npos);
        jl->object()->setActive(false);
    }
    EXPECT_EQ(linesWith("保存数据2"), 4);
}

TEST_F(Screens, EveryArrivalOnARecordStageStartsARunAndAnUntimedRunIsNeverARecord) {
    // A stored best time of 9.62 s, as a player had before a run that was never timed.
    store->setFloat("Scene_kf_timezk", 9.62f);
    Gsen::gse->SenenKftimezk = 9.62f;
    UIJL* jl = comp<UIJL>("/Canvasz/Results");
    SpainPos* holder = SpainPos::ScenePos.get();
    ASSERT_TRUE(holder && jl);
    struct Case {
        const char* what;
        bool bossPosition, test;
        bool counts;  // an attempt is counted and the clock runs
    } cases[] = {
        {"the first scene (no boss position)", false, false, false},
        {"the test stage", true, true, false},
        {"a boss stage", true, false, true},
        {"a boss stage again (the next run)", true, false, true},
    };
    int attempts = 0;
    float best = 9.62f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holder->transformbos = c.bossPosition ? at("/SpawnPoints/Arena") : nullptr;
        holder->test = c.test;
        Gsen::gse->fuhuo = 3;
        stageArrived();
        EXPECT_EQ(Gsen::gse->fuhuo, c.counts ? 0 : 3);
        attempts += c.counts;
        EXPECT_EQ(Gsen::gse->SenenKfcs, attempts);
        EXPECT_EQ(store->getInt("Scene_kf_Cs", 0), attempts);  // stored at once: a run left unfinished counts
        EXPECT_EQ(Gsen::gse->gtime.isrun, c.counts);
        for (int i = 0; i < 50; ++i) frame(0.02f);
        jl->Open();
        EXPECT_NEAR(jl->ti, c.counts ? 1.0f : 0.0f, 0.03f);
        // An untimed run (0 s) leaves the record; a timed one of 1 s beats it.
        if (c.counts) best = jl->ti;
        EXPECT_FLOAT_EQ(store->getFloat("Scene_kf_timezk", -1.0f), best);
        EXPECT_FLOAT_EQ(Gsen::gse->SenenKftimezk, best);
        jl->object()->setActive(false);
    }
    // A time of 0, below it or not a number, given straight: never a record, even with none yet.
    for (float t : {0.0f, -1.0f, std::nanf("")}) {
        Gsen::gse->SenenKftimezk = 0.0f;
        store->setFloat("Scene_kf_timezk", 0.0f);
        Gsen::gse->SaveDate(t);
        EXPECT_FLOAT_EQ(store->getFloat("Scene_kf_timezk", -1.0f), 0.0f) << t;
        EXPECT_FLOAT_EQ(Gsen::gse->SenenKftimezk, 0.0f) << t;
    }
}

TEST_F(Screens, BothRevivalsWorkWithNoAdComponentAndEachAddsOne) {
    // Without an ad component the buttons still revive (the call is skipped).
    world->destroy(at("/GameState")->getComponent<AdMobile>());
    frame();
    ASSERT_FALSE(AdMobile::_instance);
    UIFH* fh = comp<UIFH>("/Canvasz/DefeatPanel");
    Player* p = Player::_Player.get();
    for (int i = 0; i < 2; ++i) {
        p->Shanghai(5000);
        EXPECT_TRUE(at("/Canvasz/DefeatPanel")->activeSelf());
        if (i == 0) fh->Fuhuo();
        else fh->Fuhuo1();
        EXPECT_FALSE(at("/Canvasz/DefeatPanel")->activeSelf());
        EXPECT_EQ(p->pd.curBlood, p->pd.blood);
        EXPECT_EQ(Gsen::gse->fuhuo, i + 1);
    }
    // The menu opens without one too.
    at("/MainMenu")->setActive(false);
    at("/MainMenu")->setActive(true);
    EXPECT_TRUE(at("/MainMenu")->activeSelf());
}

TEST_F(Screens, NameScreenSavesTheTypedNameOnClosingAndRefusesBadNames) {
    UIRole* role = comp<UIRole>("/MainMenu/Name");
    InputField* field = comp<InputField>("/MainMenu/Name/NameField");
    UIMMai* menu = comp<UIMMai>("/MainMenu");
    auto open = [&] { menu->Open(role->object()); };
    auto close = [&] { menu->Open(at("/MainMenu/Stages")); };
    // Unchanged: nothing written.
    open();
    close();
    EXPECT_EQ(store->getString("P_Name", "(none)"), "(none)");
    // Typed and entered (InputName copies it first), then closed: saved.
    open();
    field->setText("小莲");
    role->InputName();
    close();
    EXPECT_EQ(store->getString("P_Name", "(none)"), "小莲");
    const std::string tooLong(17, 'a');
    struct Case {
        std::string name, message;
    } cases[] = {{"", "the name is empty"},
                 {" \t ", "the name is empty"},
                 {tooLong, "the name has 17 characters; at most 16 are kept"},
                 {"ab\xff", "the name is not valid UTF-8 text"},
                 {"\xe8\x8d", "the name is not valid UTF-8 text"},
                 {"\xc0\xaf", "the name is not valid UTF-8 text"},
                 {"\xed\xa0\x80", "the name is not valid UTF-8 text"}};
    for (const Case& c : cases) {
        const int before = linesWith(c.message + ": the name \"小莲\" is kept");
        open();
        field->setText(c.name);
        role->InputName();
        close();
        EXPECT_EQ(linesWith(c.message + ": the name \"小莲\" is kept"), before + 1) << c.message;
        EXPECT_EQ(store->getString("P_Name", ""), "小莲");
        EXPECT_EQ(Gsen::gse->prname, "小莲");
        EXPECT_EQ(field->text, "小莲");
    }
    std::string why;
    EXPECT_TRUE(UIRole::validName(std::string(16, 'a'), why));
    EXPECT_TRUE(UIRole::validName("一二三四五六七八九十一二三四五六", why));
}

TEST_F(Screens, SettingsSaveWheneverTheLanguageDiffersFromTheStoredOne) {
    UISet* set = comp<UISet>("/MainMenu/Settings");
    UIMMai* menu = comp<UIMMai>("/MainMenu");
    auto open = [&] { menu->Open(set->object()); };
    auto close = [&] { menu->Open(at("/MainMenu/Stages")); };
    Text* label = comp<Text>("/Canvasz/HUD/Jump/JumpLabel");
    open();
    set->LgSet(2);
    EXPECT_EQ(label->text, "Jump");  // at once, before closing
    EXPECT_EQ(comp<Image>("/MainMenu/Settings/LangEn")->picture, set->front);
    EXPECT_EQ(comp<Image>("/MainMenu/Settings/LangZhJ")->picture, set->back);
    close();
    EXPECT_EQ(store->getInt("Language", -1), 2);
    // Opened and closed with no change: the stored language is the shown one, nothing written.
    const int saves = linesWith("保存数据");
    open();
    close();
    EXPECT_EQ(linesWith("保存数据"), saves);
    // Back to the language of the first opening: saved too.
    open();
    set->LgSet(0);
    close();
    EXPECT_EQ(store->getInt("Language", -1), 0);
    EXPECT_EQ(set->tp, GLanguage::zh_j);
}

TEST_F(Screens, ItemPanelsDrinkFromTheQuickSlotsAndClearThemOnDiscard) {
    UIzhuangnbei* eq = comp<UIzhuangnbei>("/Canvasz/Equipment");
    UIWPxx* wp = comp<UIWPxx>("/Canvasz/ItemDetail");
    UISMain* hud = comp<UISMain>("/Canvasz/HUD");
    ASSERT_TRUE(eq && wp && hud);
    eq->Open();
    SceneObject* cell0 = at("/Canvasz/Equipment/Grid/Cell0");
    struct Case {
        const char* pic;
        int count;
        bool shown;
        const char* text;
    } cases[] = {{"textures/ui/lotus.png", 1, true, "1"},
                 {"textures/ui/lotus.png", 999, true, "999"},
                 {"textures/ui/lotus.png", -1, true, "999"},
                 {"", 5, false, "999"},
                 {"textures/ui/lotus.png", 0, false, "999"}};
    for (const Case& c : cases) {
        eq->Updatebj(0, c.pic, c.count);
        EXPECT_EQ(cell0->activeSelf(), c.shown) << c.count;
        EXPECT_EQ(text("/Canvasz/Equipment/Grid/Cell0/Text"), c.text) << c.count;
    }
    // Two lotus flowers; the cell opens the detail panel beside it, on the canvas.
    ASSERT_TRUE(Player::pk.Add("hua", 2, "textures/ui/lotus.png"));
    EXPECT_TRUE(cell0->activeSelf());
    cell0->getComponent<UIGz>()->Show();
    EXPECT_TRUE(at("/Canvasz/ItemDetail")->activeSelf());
    EXPECT_EQ(comp<Image>("/Canvasz/ItemDetail/Icon")->picture, "textures/ui/lotus.png");
    EXPECT_NE(text("/Canvasz/ItemDetail/Text"), "");
    // Both quick slots take place 0; kuaijie(2) changes nothing.
    wp->kuaijie(0);
    wp->kuaijie(1);
    wp->kuaijie(2);
    EXPECT_EQ(Player::pk.k1, 0);
    EXPECT_EQ(Player::pk.k2, 0);
    EXPECT_TRUE(hud->k1->enabled());
    EXPECT_TRUE(hud->k2->enabled());
    EXPECT_EQ(hud->k2->picture, "textures/ui/lotus.png");
    // Drunk from quick slot 0 after a hit.
    Player* p = Player::_Player.get();
    p->pd.curBlood = 500;
    hud->yaoopin(0);
    EXPECT_GT(p->pd.curBlood, 500);
    EXPECT_EQ(Player::pk.at(0)->dangqian, 1);
    // Discarding clears both icons, hides the cell and the detail panel.
    wp->xiaohui();
    EXPECT_FALSE(hud->k1->enabled());
    EXPECT_FALSE(hud->k2->enabled());
    EXPECT_FALSE(cell0->activeSelf());
    EXPECT_FALSE(at("/Canvasz/ItemDetail")->activeSelf());
}

TEST(SceneClock, TheLogLineRunsStartStopAndElapsedTogether) {
    using C = Scene::Clock;
    const C::time_point start = C::from_time_t(86400 * 365);  // 1971-01-01 00:00:00
    struct Case {
        std::chrono::milliseconds elapsed;
        const char* tail;
    } cases[] = {{std::chrono::milliseconds(5000), "00:00:05"},
                 {std::chrono::milliseconds(90061500), "1.01:01:01.5000000"},
                 {std::chrono::milliseconds(-2000), "-00:00:02"}};
    for (const Case& c : cases) {
        const std::string line = Scene::line(start, start + c.elapsed);
        EXPECT_EQ(line.rfind("01/01/1971 00:00:00", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - std::string(c.tail).size()), c.tail) << line;
    }
}

// A stage opened directly (as `--scene TestStage` does) carries the game's UI: its HUD, and the
// pause panel's way back to the main menu of the first scene.
TEST_F(UiFixtureStage, AStageOpenedDirectlyHasItsHudAndAWayBackToTheMenu) {
    std::string error;
    ASSERT_TRUE(scenes->loadSceneList(error)) << error;
    ASSERT_TRUE(scenes->loadScene("TestStage", &error)) << error;
    frame();
    frame();
    ASSERT_EQ(UIManger::M.get(), world->findByPath("/StageUI")->getComponent<UIManger>());
    EXPECT_TRUE(world->findByPath("/StageUI/HUD")->activeInHierarchy());
    EXPECT_TRUE(world->findByPath("/StageUI/HUD/PauseBtn")->activeInHierarchy());
    keys::tap(Key::Escape);
    frame();
    frame();
    SceneObject* pause = world->findByPath("/StageUI/PausePanel");
    EXPECT_TRUE(pause->activeSelf());
    UIBack::back->ToMenu();
    EXPECT_FALSE(pause->activeSelf());
    for (int i = 0; i < 4000 && scenes->activeScene() != "Main"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frame();
    }
    ASSERT_EQ(scenes->activeScene(), "Main");
    frame();
    EXPECT_TRUE(world->findByPath("/MainMenu")->activeSelf());
    EXPECT_EQ(UIManger::M.get(), world->findByPath("/StageUI")->getComponent<UIManger>());
}

TEST_F(Screens, AStoredLanguageNoLanguageAnswersToIsSaidAndTheFirstIsShown) {
    Gsen::gse->SetLanguage(GLanguage::en);
    store->setInt("Language", 9);
    Gsen::gse->Load();
    frame();
    EXPECT_EQ(linesWith("the stored language 9 is not one of the five (0 to 4): language 0 is shown"), 1);
    EXPECT_EQ(Language::l->curlan, GLanguage::zh_j);
    EXPECT_EQ(text("/Canvasz/HUD/Jump/JumpLabel"), "跳跃");
    EXPECT_EQ(store->getInt("Language", -1), 9);  // nothing is written until the player saves
}

TEST_F(Screens, TheNameFieldTakesTypedTextOnceTouchedAndEnterEndsTheEdit) {
    UIMMai* menu = comp<UIMMai>("/MainMenu");
    menu->Open(at("/MainMenu/Name"));
    frame();
    InputField* field = comp<InputField>("/MainMenu/Name/NameField");
    ui->typeText("x");  // nothing is focused yet
    EXPECT_EQ(field->text, "荷花");
    const Vec2 c = layout::rectOf(*field->object()).center();
    down(c);
    up(c);
    frame();
    ASSERT_TRUE(field->focused);
    ui->eraseText();
    ui->eraseText();  // two characters of three bytes each
    EXPECT_EQ(field->text, "");
    ui->typeText("小");
    ui->typeText("莲");
    ui->eraseText();
    ui->typeText("荷");
    EXPECT_EQ(text("/MainMenu/Name/NameField/NameValue"), "小荷|");  // the caret after the text while editing
    ui->endTextEdit();  // Enter: the field's end-of-edit call copies the name
    EXPECT_FALSE(field->focused);
    EXPECT_EQ(Gsen::gse->prname, "小荷");
    menu->Open(at("/MainMenu/Stages"));
    EXPECT_EQ(store->getString("P_Name", ""), "小荷");
}

// With a network that always fills and never fails a show: the menu shows its interstitial each
// time it opens, the revival in place the rewarded one, the revival at the start the second
// interstitial; each revival is done before the advertisement is asked for.
TEST_F(Screens, EachPlacementShowsFromItsScreenWhenLoaded) {
    auto& net = runtime->adNetwork();
    adnet::AdNetworkSettings s = net.settings();
    s.fillRate = 1.0;
    s.showFailureRate = 0.0;
    net.setSettings(s);
    AdMobile* ads = AdMobile::_instance.get();
    ASSERT_NE(ads, nullptr);
    auto waitLoads = [&] {
        for (int i = 0; i < 40; ++i) frame(0.1f);
    };
    auto closeShown = [&] {
        net.closeShown();
        frame();
    };
    ads->RequestInterstitial();
    ads->RequestInterstitial1();
    ads->CreateAndLoadRewardedAd();
    waitLoads();
    SceneObject* menu = at("/MainMenu");
    for (int opening = 0; opening < 2; ++opening) {
        menu->setActive(false);
        menu->setActive(true);
        ASSERT_TRUE(net.showing()) << opening;
        EXPECT_EQ(net.showing()->unitId(), ads->identifiers().interstitialUnit);
        closeShown();
        waitLoads();  // closed: the component asks for the next one
    }
    menu->setActive(false);
    UIFH* fh = comp<UIFH>("/Canvasz/DefeatPanel");
    Player* p = Player::_Player.get();
    p->Shanghai(5000);
    fh->Fuhuo();
    EXPECT_EQ(p->pd.curBlood, p->pd.blood);
    ASSERT_TRUE(net.showing());
    EXPECT_EQ(net.showing()->unitId(), ads->identifiers().rewardedUnit);
    closeShown();
    p->Shanghai(5000);
    fh->Fuhuo1();
    EXPECT_EQ(p->pd.curBlood, p->pd.blood);
    ASSERT_TRUE(net.showing());
    EXPECT_EQ(net.showing()->unitId(), ads->identifiers().interstitial1Unit);
    closeShown();
    EXPECT_EQ(Gsen::gse->fuhuo, 2);
}
