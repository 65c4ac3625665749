// The saved language reaches the HUD at start: the game state applies it after the first frame,
// once the localisation component has registered the texts.
#include <cstdlib>
#include <filesystem>

#include "UiFixture.h"
#include "gamestate/Gsen.h"
#include "gamestate/Language.h"
#include "store/Store.h"

using namespace eng;

namespace {
struct Startup : UiFixture {
    Startup() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ui-start-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        store = std::make_unique<Store>((dir / "store.db").string());
        runtime->useStore(store.get());
    }
    ~Startup() override {
        runtime->useStore(nullptr);
        store.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<Store> store;
};
}  // namespace

TEST_F(Startup, TheSavedLanguageIsShownAfterTheFirstFrameAndSavedAgainWithTheSettings) {
    store->setInt("Language", 3);
    loadMain();  // one frame: the switch happens at its end
    Text* attack = world->findByPath("/Canvasz/HUD/Attack/AttackLabel")->getComponent<Text>();
    EXPECT_EQ(attack->text, "攻撃");
    EXPECT_EQ(Language::l->curlan, GLanguage::ja);
    EXPECT_EQ(Gsen::gse->lag, GLanguage::ja);
    Gsen::gse->SetLanguage(GLanguage::zh_f);
    EXPECT_EQ(attack->text, "攻擊");
    Gsen::gse->SaveSet();
    EXPECT_EQ(store->getInt("Language", -1), 1);
}
