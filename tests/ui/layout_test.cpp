// The screens at every aspect ratio from 4:3 to 21:9 and in all five languages: no two controls
// of one screen overlap (the HUD's stay below the banner band as well), every control is on the
// screen, every text fits its rectangle (a button's label with room to spare at its sides),
// measured with the font the widget pass draws with, and every translated text shows the
// translation table's text of the language chosen. The dressing room is checked the same way.
#include <algorithm>
#include <array>
#include <sstream>

#include "UiFixture.h"
#include "gamestate/Language.h"
#include "ui/Back.h"
#include "widgets/Button.h"
#include "widgets/Image.h"
#include "widgets/InputField.h"
#include "player/Player.h"
#include "render/Camera.h"
#include "render/FontAtlas.h"
#include "widgets/Text.h"
#include "widgets/WidgetsView.h"

using namespace eng;

namespace {

constexpr float kBannerBand = 64.0f;  // reference units at the top while a banner shows
constexpr float kLabelPadding = 6.0f;  // reference units a button's label keeps from its sides

struct Ratio {
    const char* name;
    int w, h;
};
constexpr Ratio kRatios[] = {{"4:3", 1024, 768}, {"3:2", 1080, 720}, {"16:9", 1280, 720},
                             {"19.5:9", 1560, 720}, {"21:9", 1680, 720}};

struct LayoutCheck : UiFixture {
    LayoutCheck() {
        loadMain();
        std::string tried;
        fontPath = FontAtlas::findCjkFont("", tried);
        if (!fontPath.empty()) {
            std::string error;
            if (!font.load(fontPath, error)) fontPath.clear();
        }
    }
    SceneObject* at(const std::string& path) {
        SceneObject* o = world->findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    static bool overlap(const ScreenRect& a, const ScreenRect& b) {
        const float e = 0.5f;  // touching edges are not an overlap
        return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height && b.y + e < a.y + a.height;
    }
    static std::string str(const ScreenRect& r) {
        std::ostringstream o;
        o << "(" << r.x << ", " << r.y << " " << r.width << "x" << r.height << ")";
        return o.str();
    }
    // The shown direct children of `container` with a rectangle of their own, less the ones
    // that cover the whole container (backgrounds, dimmers) and those named in `skip`.
    std::vector<SceneObject*> controlsOf(SceneObject* container, std::initializer_list<const char*> skip = {}) {
        std::vector<SceneObject*> out;
        const ScreenRect whole = widgets::screenRectOf(*container);
        for (size_t i = 0; i < container->childCount(); ++i) {
            SceneObject* c = container->child(i);
            if (!c->activeSelf() || !c->getComponent<LayoutRect>()) continue;
            bool skipped = false;
            for (const char* s : skip) skipped = skipped || c->name() == s;
            const ScreenRect r = widgets::screenRectOf(*c);
            if (skipped || (std::abs(r.width - whole.width) < 1 && std::abs(r.height - whole.height) < 1)) continue;
            out.push_back(c);
        }
        return out;
    }
    // Each check returns its faults, one line each; the cases expect none.
    std::vector<std::string> faults;
    void fault(const std::string& line) { faults.push_back(line); }
    void noOverlap(const std::string& where, const std::vector<SceneObject*>& controls, float topBand = 0.0f) {
        const Vec2 screen = screenSize();
        for (size_t i = 0; i < controls.size(); ++i) {
            const ScreenRect a = widgets::screenRectOf(*controls[i]);
            if (!(a.x >= -0.5f && a.y >= topBand - 0.5f && a.x + a.width <= screen.x + 0.5f && a.y + a.height <= screen.y + 0.5f))
                fault(where + ": " + controls[i]->path() + " " + str(a) + " leaves the screen" +
                      (topBand > 0 ? " or reaches into the banner band" : ""));
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const ScreenRect b = widgets::screenRectOf(*controls[j]);
                if (overlap(a, b))
                    fault(where + ": " + controls[i]->path() + " " + str(a) + " overlaps " + controls[j]->path() + " " + str(b));
            }
        }
    }
    // A panel drawn with the panel picture shows a rounded card inset in its rectangle (the
    // picture's card: 6 of its 256 x 176 pixels in from each edge, corners of radius 14, stretched
    // with the rectangle, as tools/uiart draws it). Each control sits on the card, clear of its
    // rounded corners: a button across the edge reads as falling off the panel.
    void onCard(const std::string& where, SceneObject* panel, const std::vector<SceneObject*>& controls) {
        const Image* image = panel->getComponent<Image>();
        if (!image || image->picture != "textures/ui/panel.png") return;
        const ScreenRect p = widgets::screenRectOf(*panel);
        const Vec2 scale(p.width / 256.0f, p.height / 176.0f);
        const Vec2 lo = Vec2(p.x, p.y) + 6.0f * scale, hi = Vec2(p.x + p.width, p.y + p.height) - 6.0f * scale;
        const Vec2 radius = 14.0f * scale;
        const auto inside = [&](Vec2 q) {
            const float e = 0.5f;
            if (q.x < lo.x - e || q.y < lo.y - e || q.x > hi.x + e || q.y > hi.y + e) return false;
            // Within a corner's square, the point is inside that corner's ellipse.
            const Vec2 c = glm::clamp(q, lo + radius, hi - radius);
            const Vec2 d = (q - c) / (radius + e);
            return glm::dot(d, d) <= 1.0f;
        };
        for (SceneObject* c : controls) {
            if (!c->getComponent<Button>()) continue;
            const ScreenRect r = widgets::screenRectOf(*c);
            for (const Vec2 q : {Vec2(r.x, r.y), Vec2(r.x + r.width, r.y), Vec2(r.x, r.y + r.height),
                                 Vec2(r.x + r.width, r.y + r.height)})
                if (!inside(q)) {
                    fault(where + ": " + c->path() + " " + str(r) + " is not on the card of " + panel->path() + " " +
                          str(p) + " (its corner at (" + std::to_string(int(q.x)) + ", " + std::to_string(int(q.y)) +
                          ") is outside)");
                    break;
                }
        }
    }
    // Every shown text under `root` lies inside its rectangle, laid out as the widget pass does.
    void textsFit(const std::string& where, SceneObject* root) {
        for (Text* t : root->getComponentsInTree<Text>(false)) {
            if (t->text.empty() || !t->object()->activeInHierarchy()) continue;
            const ScreenRect r = widgets::screenRectOf(*t->object());
            Canvas* canvas = canvasOf(*t->object());
            const int px = std::max(1, int(float(t->fontSize) * (canvas ? canvas->scale() : 1.0f) + 0.5f));
            const int a = static_cast<int>(t->alignment);
            const HAlign h = a % 3 == 0 ? HAlign::Left : a % 3 == 1 ? HAlign::Center : HAlign::Right;
            const VAlign v = a / 3 == 0 ? VAlign::Top : a / 3 == 1 ? VAlign::Middle : VAlign::Bottom;
            const auto glyphs = font.layout(t->text, {r.x, r.y}, {r.width, r.height}, px, h, v, true);
            Vec2 mn(1e9f), mx(-1e9f);
            for (const PlacedGlyph& g : glyphs) {
                mn = glm::min(mn, g.min);
                mx = glm::max(mx, g.max);
            }
            if (glyphs.empty()) continue;
            const float e = 1.0f;
            if (!(mn.x >= r.x - e && mn.y >= r.y - e && mx.x <= r.x + r.width + e && mx.y <= r.y + r.height + e)) {
                std::ostringstream o;
                o << where << ": \"" << t->text << "\" on " << t->object()->path() << " (" << px << " px) spans ("
                  << mn.x << ", " << mn.y << ")-(" << mx.x << ", " << mx.y << ") outside " << str(r);
                fault(o.str());
                continue;
            }
            // A button's label that spans the button keeps room at its sides: one that fills it
            // edge to edge reads as cut off.
            SceneObject* parent = t->object()->parent();
            if (parent && parent->getComponent<Button>()) {
                const ScreenRect b = widgets::screenRectOf(*parent);
                const float pad = kLabelPadding * (canvas ? canvas->scale() : 1.0f);
                if (mn.x < b.x + pad - e || mx.x > b.x + b.width - pad + e) {
                    std::ostringstream o;
                    o << where << ": \"" << t->text << "\" on " << t->object()->path() << " (" << px << " px) spans x "
                      << mn.x << " to " << mx.x << ", closer than " << pad << " px to the sides of its button " << str(b);
                    fault(o.str());
                }
            }
        }
    }
    // Where the heroine stands on the screen: her figure (feet to head, shoulder to shoulder)
    // through the main camera, in screen pixels.
    ScreenRect heroine() {
        SceneObject* camObject = world->findByPath("/Main Camera");
        Camera* cam = camObject ? camObject->getComponent<Camera>() : nullptr;
        Player* p = Player::_Player.get();
        if (!cam || !p) {
            fault("no main camera or player to place the heroine on the screen");
            return {};
        }
        const Vec2 screen = screenSize();
        const Mat4 vp = cam->projection(cam->aspectFor(int(screen.x), int(screen.y))) * cam->view();
        Vec2 mn(1e9f), mx(-1e9f);
        const Vec3 feet = p->object()->position() - Vec3(0, 0.9f, 0);
        for (float up : {0.0f, 1.8f})
            for (float side : {-0.4f, 0.4f})
                for (float depth : {-0.3f, 0.3f}) {
                    const Vec4 c = vp * Vec4(feet + Vec3(side, up, depth), 1.0f);
                    const Vec2 ndc = Vec2(c) / c.w;
                    const Vec2 px((ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y);
                    mn = glm::min(mn, px);
                    mx = glm::max(mx, px);
                }
        return ScreenRect{mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
    }
    // Texts the game writes itself: the stage panel's name and record (from the table, with the
    // stored numbers), the coins, and the language buttons' names, each in its own language.
    static bool isOwnText(const SceneObject& o) {
        static const char* const own[] = {"/MainMenu/Stage/StageName", "/MainMenu/Stage/StageRecord", "/MainMenu/Name/Coins"};
        const std::string path = o.path();
        for (const char* p : own)
            if (path == p) return true;
        return path.rfind("/MainMenu/Settings/Lang", 0) == 0 && o.name().size() > 4 &&
               o.name().compare(o.name().size() - 4, 4, "Name") == 0;
    }
    // Every shown text that is translated (registered by the localisation component, or carrying
    // a LocalText) has a row in the table and shows that row's text in the language chosen.
    void translated(const std::string& where, SceneObject* root) {
        Language* l = Language::l.get();
        if (!l) return fault(where + ": no localisation component");
        const int column = static_cast<int>(l->curlan) + 2;
        for (Text* t : root->getComponentsInTree<Text>(false)) {
            if (!t->object()->activeInHierarchy()) continue;
            const LocalText* local = t->object()->getComponent<LocalText>();
            const bool registered = std::any_of(l->textList.begin(), l->textList.end(),
                                                [&](const Ref<Text>& r) { return r.get() == t; });
            if (!local && !registered) {
                // Dynamic texts (named "Text", as the localisation component leaves them) and what
                // the player types are the game's own; any other text is a caption left in one
                // language.
                const bool dynamic = t->object()->name() == "Text" || isOwnText(*t->object()) ||
                                     (t->object()->parent() && t->object()->parent()->getComponent<InputField>());
                if (!dynamic && !t->text.empty())
                    fault(where + ": \"" + t->text + "\" on " + t->object()->path() +
                          " is not translated (neither registered nor a LocalText)");
                continue;
            }
            const std::string key = local && !local->key.empty() ? local->key : t->object()->name();
            if (!l->dicLan.count(key)) {
                fault(where + ": \"" + t->text + "\" on " + t->object()->path() + " has no row \"" + key +
                      "\" in the translation table: it shows the same in every language");
                continue;
            }
            const std::string want = l->Getstring(key, column);
            if (t->text != want && want.find('@') == std::string::npos)
                fault(where + ": " + t->object()->path() + " shows \"" + t->text + "\", not its translation \"" + want + "\"");
        }
    }
    std::string fontPath;
    FontAtlas font{1024};
};

}  // namespace

TEST_F(LayoutCheck, EveryScreenAtEveryRatioAndInEveryLanguageKeepsItsControlsApartAndItsTextsIn) {
    if (fontPath.empty()) GTEST_SKIP() << "no CJK font installed (fonts-noto-cjk): texts cannot be measured";
    Language* l = Language::l.get();
    ASSERT_NE(l, nullptr);
    SceneObject* canvasz = at("/Canvasz");
    SceneObject* hud = at("/Canvasz/HUD");
    SceneObject* menu = at("/MainMenu");
    // Everything that can show at once with the HUD: the boss bar, the play clock, the aim help's
    // hint of the first arena entry.
    at("/Canvasz/BossBar")->setActive(true);
    at("/Canvasz/HUD/AimHint")->setActive(true);
    for (const Ratio& ratio : kRatios) {
        setScreenSize(Vec2(float(ratio.w), float(ratio.h)));
        frame();
        const float band = kBannerBand * canvasOf(*hud)->scale();
        for (int lang = 0; lang < 5; ++lang) {
            l->ChangerLanguage(static_cast<GLanguage>(lang));
            const std::string where = std::string(ratio.name) + " language " + std::to_string(lang);
            // The HUD, the clocks and the boss bar together, below the banner band.
            std::vector<SceneObject*> hudControls = controlsOf(hud);
            for (const char* p : {"/Canvasz/RunTime", "/Canvasz/BossBar", "/Canvasz/BossBar/Portrait", "/Canvasz/BossBar/BossName"})
                hudControls.push_back(at(p));
            noOverlap(where + " HUD", hudControls, band);
            // No control covers the heroine.
            const ScreenRect her = heroine();
            for (SceneObject* c : hudControls)
                if (c->activeInHierarchy() && overlap(widgets::screenRectOf(*c), her))
                    fault(where + " HUD: " + c->path() + " " + str(widgets::screenRectOf(*c)) + " covers the heroine " + str(her));
            textsFit(where + " HUD", hud);
            translated(where + " HUD", canvasz);
            textsFit(where + " boss bar", at("/Canvasz/BossBar"));
            textsFit(where + " clock", at("/Canvasz/RunTime"));
            // Each panel alone (they cover the HUD).
            struct Panel {
                const char* path;
                const char* container;
            } panels[] = {{"/Canvasz/DefeatPanel", "/Canvasz/DefeatPanel"},
                          {"/Canvasz/VictoryPanel", "/Canvasz/VictoryPanel"},
                          {"/Canvasz/Results", "/Canvasz/Results"},
                          {"/Canvasz/ItemDetail", "/Canvasz/ItemDetail"},
                          {"/Canvasz/Equipment", "/Canvasz/Equipment/Grid"},
                          {"/Canvasz/PausePanel", "/Canvasz/PausePanel/PauseCard"},
                          {"/Canvasz/PausePanel/PauseSettings", "/Canvasz/PausePanel/PauseSettings"},
                          {"/Canvasz/changeMap", "/Canvasz/changeMap"}};
            for (const Panel& p : panels) {
                SceneObject* panel = at(p.path);
                const bool was = panel->activeSelf();
                panel->setActive(true);
                if (std::string(p.path) == "/Canvasz/PausePanel/PauseSettings") at("/Canvasz/PausePanel")->setActive(true);
                if (std::string(p.path) == "/Canvasz/Equipment")
                    for (size_t i = 0; i < at(p.container)->childCount(); ++i) at(p.container)->child(i)->setActive(true);
                noOverlap(where + " " + p.path, controlsOf(at(p.container)));
                onCard(where, panel, controlsOf(panel));
                // (The empty bag's note shows only while no cell does.)
                if (std::string(p.path) == "/Canvasz/Equipment") noOverlap(where + " " + p.path, controlsOf(panel, {"EquipEmpty"}));
                textsFit(where + " " + p.path, panel);
                translated(where + " " + p.path, panel);
                panel->setActive(was);
                if (std::string(p.path) == "/Canvasz/PausePanel/PauseSettings") at("/Canvasz/PausePanel")->setActive(false);
            }
            // The main menu: its title and buttons with each page in turn, and the quit question.
            for (const char* page : {"Stages", "Stage", "Name", "Settings", "About"}) {
                SceneObject* pg = at(std::string("/MainMenu/") + page);
                for (const char* other : {"Stages", "Stage", "Name", "Settings", "About"})
                    at(std::string("/MainMenu/") + other)->setActive(std::string(other) == page);
                noOverlap(where + " menu " + page, controlsOf(menu, {"QuitAsk"}));
                noOverlap(where + " menu " + page + " page", controlsOf(pg));
                textsFit(where + " menu " + page, menu);
                translated(where + " menu " + page, menu);
            }
            at("/MainMenu/QuitAsk")->setActive(true);
            noOverlap(where + " quit question", controlsOf(at("/MainMenu/QuitAsk/QuitCard")));
            textsFit(where + " quit question", at("/MainMenu/QuitAsk"));
            at("/MainMenu/QuitAsk")->setActive(false);
        }
    }
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

TEST_F(LayoutCheck, TheDressingRoomAtEveryRatioAndInEveryLanguage) {
    if (fontPath.empty()) GTEST_SKIP() << "no CJK font installed (fonts-noto-cjk): texts cannot be measured";
    std::string error;
    ASSERT_TRUE(scenes->loadScene("DressingRoom", &error)) << error;
    frame();
    Language* l = Language::l.get();
    ASSERT_NE(l, nullptr) << "the localisation component stays across scene loads";
    SceneObject* room = at("/RoomUI");
    ASSERT_NE(room, nullptr);
    for (const Ratio& ratio : kRatios) {
        setScreenSize(Vec2(float(ratio.w), float(ratio.h)));
        frame();
        const float band = kBannerBand * canvasOf(*room)->scale();
        for (int lang = 0; lang < 5; ++lang) {
            l->ChangerLanguage(static_cast<GLanguage>(lang));
            const std::string where = std::string(ratio.name) + " language " + std::to_string(lang) + " dressing room";
            noOverlap(where, controlsOf(room), band);
            textsFit(where, room);
            translated(where, room);
        }
    }
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

TEST_F(LayoutCheck, TheCheckSeesAnUntranslatedTextAndALabelThatFillsItsButton) {
    if (fontPath.empty()) GTEST_SKIP() << "no CJK font installed (fonts-noto-cjk): texts cannot be measured";
    Language* l = Language::l.get();
    ASSERT_NE(l, nullptr);
    l->ChangerLanguage(GLanguage::en);
    // A text the table does not know, and one left in another language.
    SceneObject* label = at("/Canvasz/HUD/Jump/JumpLabel");
    label->getComponent<Text>()->text = "跳跃";
    translated("case", at("/Canvasz/HUD/Jump"));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("not its translation \"Jump\""), std::string::npos) << faults[0];
    label->setName("NoSuchKey");
    translated("case", at("/Canvasz/HUD/Jump"));
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[1].find("has no row \"NoSuchKey\""), std::string::npos) << faults[1];
    // A label that fills its button edge to edge (the Japanese "Pause" as it was, at 4:3).
    faults.clear();
    setScreenSize(Vec2(1024.0f, 768.0f));
    frame();
    at("/Canvasz/HUD/PauseBtn/PauseLabel")->getComponent<Text>()->text = "一時停止";
    textsFit("case", at("/Canvasz/HUD/PauseBtn"));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("closer than"), std::string::npos) << faults[0];
}

TEST_F(LayoutCheck, TheCheckSeesATextThatRunsOutOfItsButtonAndTwoControlsThatMeet) {
    if (fontPath.empty()) GTEST_SKIP() << "no CJK font installed (fonts-noto-cjk): texts cannot be measured";
    SceneObject* label = at("/Canvasz/HUD/Jump/JumpLabel");
    label->getComponent<Text>()->text = "ジャンプジャンプジャンプジャンプジャンプジャンプ";
    textsFit("case", at("/Canvasz/HUD/Jump"));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("outside"), std::string::npos) << faults[0];
    noOverlap("case", {at("/Canvasz/HUD/Jump"), at("/Canvasz/HUD/Jump/JumpLabel")});
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[1].find("overlaps"), std::string::npos) << faults[1];
}
