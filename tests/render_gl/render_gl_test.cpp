// The renderer on a real GL context (run under a virtual X display). Sections: pixels of a scene
// (cameras, sprites, stand-ins, light, materials); widgets (texts in the five languages, fills,
// the HUD, the frame-rate label); screenshots; shaders on GL 3.3 core and GLES 3.0; the window's
// pointer and keys; image effects; volume textures; skinned figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "console/Console.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "diagnostics/fps.h"
#include "input/Keys.h"
#include "player/UIRYG.h"
#include "player/UIYG.h"
#include "widgets/WidgetsModule.h"
#include "widgets/WidgetsView.h"
#include "platform/Window.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "render/Camera.h"
#include "render/ImageEffect.h"
#include "render/MeshRenderer.h"
#include "render/RenderCommands.h"
#include "render/Renderer.h"
#include "assets/Assets.h"
#include "screen/Screen.h"
#include "SkinnedBar.h"

using namespace eng;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> px;
    Vec4 at(int x, int y) const {
        const std::uint8_t* p = &px[(size_t(y) * width + x) * 4];
        return Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
    }
    // Pixels inside [x0,x1) x [y0,y1) for which `pred` holds.
    template <class F>
    int count(int x0, int y0, int x1, int y1, F&& pred) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) n += pred(at(x, y)) ? 1 : 0;
        return n;
    }
};

struct GlFixture : ::testing::Test {
    bool gles = false;
    void open(bool useGles, const std::string& assetDir = GAME_ASSET_DIR) {
        timeState() = TimeState{};
        gles = useGles;
        runtime = std::make_unique<Runtime>(assetDir, &registerGameTypes);
        world = &runtime->world();
        WindowSettings ws;
        ws.hidden = true;
        ws.gles = useGles;
        ws.vsync = false;
        ws.width = 640;
        ws.height = 360;
        std::string error;
        auto opened = Window::open(*world, ws, error);
        ASSERT_TRUE(opened) << error;
        window = &runtime->attach(std::move(opened));
        RendererSettings rs;
        rs.target = useGles ? GlslTarget::Gles30 : GlslTarget::Gl33Core;
        renderer = &runtime->attach(std::make_unique<Renderer>(*world, rs));
        ASSERT_TRUE(renderer->ok()) << renderer->error();
    }
    void SetUp() override { open(false); }
    void TearDown() override {
        runtime.reset();
        world = nullptr;
        window = nullptr;
        renderer = nullptr;
    }
    Picture frame() {
        world->frame(1.0f / 60.0f);
        Picture p;
        p.px = renderer->readPixels(p.width, p.height);
        return p;
    }
    Camera* camera(Vec4 clear) {
        SceneObject* o = world->createObject("Camera");
        auto* c = o->addComponent<Camera>();
        c->clearColor = clear;
        return c;
    }
    FrameCapturer& capturer() { return *world->module<FrameCapturer>(); }
    std::unique_ptr<Runtime> runtime;
    World* world = nullptr;
    Window* window = nullptr;
    Renderer* renderer = nullptr;
};

// Widget draws as a program makes them (the toolkit makes the same from its canvases).
WidgetDraw textDraw(Vec2 min, Vec2 max, const std::string& text, int size, Vec4 color) {
    WidgetDraw d;
    d.kind = WidgetDraw::Kind::Text;
    d.rect = ScreenRect{min.x, min.y, max.x - min.x, max.y - min.y};
    d.text = text;
    d.fontSize = size;
    d.pixelFontSize = float(size);
    d.color = color;
    return d;
}
WidgetDraw quadDraw(Vec2 min, Vec2 max, Vec4 color, TexturePtr texture = nullptr, float fill = 1.0f,
                    bool vertical = false) {
    WidgetDraw d;
    d.kind = WidgetDraw::Kind::Image;
    d.rect = ScreenRect{min.x, min.y, max.x - min.x, max.y - min.y};
    d.color = color;
    d.texture = std::move(texture);
    d.fillAmount = fill;
    d.fillDirection = vertical ? FillDirection::Vertical : FillDirection::Horizontal;
    return d;
}

bool isRed(Vec4 c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }
bool isBlue(Vec4 c) { return c.b > 0.9f && c.r < 0.1f && c.g < 0.1f; }

// A plain red 1-unit quad facing the camera at `at`, drawn unlit.
SceneObject* redQuad(World& world, Vec3 at) {
    SceneObject* q = world.createObject("Quad");
    q->setPosition(at);
    q->addComponent<MeshHolder>()->primitive = "Quad";
    q->getComponent<MeshHolder>()->onCreate();
    auto* r = q->addComponent<MeshRenderer>();
    r->shader = "shaders/unlit.glsl";
    r->setSharedMaterial(nullptr);
    r->setMaterials({});
    r->onCreate();
    r->material().setColor("_Color", Vec4(1, 0, 0, 1));
    return q;
}

}  // namespace

TEST_F(GlFixture, RedQuadInFrontOfTheCamera) {
    camera(Vec4(0, 0, 1, 1));
    SceneObject* q = redQuad(*world, Vec3(0, 0, 3));
    const Picture p = frame();
    ASSERT_EQ(p.width, screen::width());
    // A 1-unit quad 3 units away under a 60 degree view covers the middle third or so of the
    // height: red there, the clear colour at the edges.
    EXPECT_TRUE(isRed(p.at(p.width / 2, p.height / 2))) << p.at(p.width / 2, p.height / 2).r;
    EXPECT_TRUE(isRed(p.at(p.width / 2 + 40, p.height / 2 - 40)));
    EXPECT_TRUE(isBlue(p.at(5, 5)));
    EXPECT_TRUE(isBlue(p.at(p.width - 5, p.height - 5)));
    EXPECT_TRUE(isBlue(p.at(p.width / 2, 20)));
    // Moved behind the camera it is not drawn at all.
    q->setPosition(Vec3(0, 0, -3));
    const Picture behind = frame();
    EXPECT_EQ(behind.count(0, 0, behind.width, behind.height, isRed), 0);
}

// A camera hidden under an opaque panel over the whole screen is not drawn that frame (nor its
// effects); one that shows anywhere is drawn as before.
TEST_F(GlFixture, CameraUnderAPanelOverTheWholeScreenIsNotDrawn) {
    camera(Vec4(0, 0, 1, 1));
    redQuad(*world, Vec3(0, 0, 3));
    const float w = float(screen::width()), h = float(screen::height());
    const Vec4 grey(0.5f, 0.5f, 0.5f, 1);
    struct Case {
        const char* what;
        WidgetDraw panel;
        bool covered;
    } cases[] = {
        {"opaque over the whole screen", quadDraw(Vec2(0), Vec2(w, h), grey), true},
        {"beyond the screen's edges", quadDraw(Vec2(-10), Vec2(w + 10, h + 10), grey), true},
        {"one pixel short of the right edge", quadDraw(Vec2(0), Vec2(w - 1, h), grey), false},
        {"see-through", quadDraw(Vec2(0), Vec2(w, h), Vec4(0.5f, 0.5f, 0.5f, 0.99f)), false},
        {"filled to a half", quadDraw(Vec2(0), Vec2(w, h), grey, nullptr, 0.5f), false},
        {"a picture (may be see-through)",
         quadDraw(Vec2(0), Vec2(w, h), Vec4(1), std::make_shared<Texture2D>(2, 2, grey)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->setWidgetSource([&](WidgetList& list) { list.items.push_back(c.panel); });
        const Picture p = frame();
        EXPECT_EQ(renderStats().cameras, 1);
        EXPECT_EQ(renderStats().camerasCovered, c.covered ? 1 : 0);
        EXPECT_EQ(renderStats().meshesDrawn, c.covered ? 0 : 1);
        if (c.covered) {
            EXPECT_EQ(p.count(0, 0, p.width, p.height, [](Vec4 v) { return v.r < 0.45f || v.r > 0.55f; }), 0);
        }
    }
    // Where the camera shows, its picture is the same as without a panel: the quad in the middle.
    renderer->setWidgetSource([&](WidgetList& list) { list.items.push_back(quadDraw(Vec2(0), Vec2(w, 40), grey)); });
    const Picture p = frame();
    EXPECT_TRUE(isRed(p.at(p.width / 2, p.height / 2)));
    EXPECT_TRUE(isBlue(p.at(5, p.height - 5)));
}

TEST_F(GlFixture, CamerasDrawInDepthOrderAndStopWhenDisabled) {
    Camera* back = camera(Vec4(0, 0, 1, 1));
    Camera* front = camera(Vec4(1, 0, 0, 1));
    back->depth = 0;
    front->depth = 1;  // drawn last: its clear covers the other's picture
    EXPECT_TRUE(isRed(frame().at(10, 10)));
    front->setEnabled(false);
    EXPECT_TRUE(isBlue(frame().at(10, 10)));
    EXPECT_EQ(Camera::main(*world), back);
    back->setEnabled(false);
    EXPECT_EQ(frame().at(10, 10), Vec4(0, 0, 0, 1));  // no camera: black
}

TEST_F(GlFixture, SpritesShowTheirPictureAtTheirSize) {
    camera(Vec4(0, 0, 0, 1));
    SceneObject* o = world->createObject("Sprite");
    o->setPosition(Vec3(0, 0, 3));
    auto* s = o->addComponent<SpriteRenderer>();
    auto pic = std::make_shared<Texture2D>(50, 100, Vec4(0, 0, 1, 1));  // 0.5 x 1 units
    s->setSprite(pic);
    const Picture p = frame();
    const int cx = p.width / 2, cy = p.height / 2;
    EXPECT_TRUE(isBlue(p.at(cx, cy)));
    // 1 unit tall at 3 units under a 60 degree view: about 0.29 of the height, half as wide.
    const int tall = p.count(cx, 0, cx + 1, p.height, isBlue);
    const int wide = p.count(0, cy, p.width, cy + 1, isBlue);
    EXPECT_NEAR(tall, p.height * 0.2887, 4);
    EXPECT_NEAR(wide, tall / 2, 4);
    s->color = Vec4(1, 0, 0, 1);  // the colour tints the picture: blue times red is black
    EXPECT_EQ(frame().count(0, 0, p.width, p.height, isBlue), 0);
}

TEST_F(GlFixture, SmallSpheresAreDrawnWithCoarserStandIns) {
    camera(Vec4(0, 0, 0, 1));
    SceneObject* o = world->createObject("Ball");
    o->addComponent<MeshHolder>()->setMesh(primitives::sphere());
    o->addComponent<MeshRenderer>();
    const long full = long(primitives::sphere()->indices.size() / 3);
    struct Case {
        float z;
        bool coarser;
    };
    // 1 unit across on a 360-pixel-high screen: about 312 pixels 1 unit away, 62 at 5, 6 at 50.
    long last = full + 1;
    for (Case c : {Case{1.0f, false}, Case{5.0f, true}, Case{50.0f, true}}) {
        o->setPosition(Vec3(0, 0, c.z));
        frame();
        const long drawn = renderStats().trianglesDrawn;
        EXPECT_EQ(drawn < full, c.coarser) << "at " << c.z;
        EXPECT_LT(drawn, last) << "at " << c.z;
        EXPECT_GT(drawn, 0) << "at " << c.z;
        last = drawn;
    }
}

TEST_F(GlFixture, LitMeshesAreShadedByTheLight) {
    camera(Vec4(0, 0, 0, 1));
    SceneObject* light = world->createObject("Sun");
    light->setEuler(Vec3(0, 0, 0));  // shines along +Z, onto the quad's front (-Z) side
    auto* sun = light->addComponent<Light>();
    sun->ambient = sun->groundAmbient = Vec4(0, 0, 0, 1);  // no light from the sky or the ground
    SceneObject* q = world->createObject("Quad");
    q->setPosition(Vec3(0, 0, 3));
    auto* h = q->addComponent<MeshHolder>();
    h->setMesh(primitives::quad());
    q->addComponent<MeshRenderer>()->material().setColor("_Color", Vec4(1, 1, 1, 1));
    const Vec4 lit = frame().at(screen::width() / 2, screen::height() / 2);
    light->setEuler(Vec3(0, 180, 0));  // from behind: only the (zero) ambient
    const Vec4 dark = frame().at(screen::width() / 2, screen::height() / 2);
    EXPECT_GT(lit.r, 0.8f);
    EXPECT_LT(dark.r, 0.05f);
}

// The lit program is compiled when an item first needs it: a lit shader that does not compile
// leaves the renderer ok at its start (the widget program did), and the first frame with a lit
// item logs it once, naming the shader; ok() is false from then on, error() naming it too.
TEST_F(GlFixture, ALitProgramThatFailsIsReportedOnceAtItsFirstUse) {
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("broken-lit-test-" + std::to_string(::getpid()));
    fs::remove_all(top);
    fs::create_directories(top);
    fs::copy(fs::path(GAME_ASSET_DIR) / "shaders", top / "shaders", fs::copy_options::recursive);
    std::ofstream(top / "shaders" / "lit.glsl", std::ios::app) << "\nthis line is no GLSL;\n";
    TearDown();
    open(false, top.string());
    EXPECT_TRUE(renderer->ok()) << renderer->error();
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    camera(Vec4(0, 0, 0, 1));
    SceneObject* q = world->createObject("Quad");
    q->setPosition(Vec3(0, 0, 3));
    q->addComponent<MeshHolder>()->setMesh(primitives::quad());
    q->addComponent<MeshRenderer>()->material().setColor("_Color", Vec4(1, 1, 1, 1));
    frame();
    frame();
    // Once for each variant tried (the untextured one first, then the plain one it falls back to),
    // not again on the second frame.
    std::vector<std::string> said;
    for (const std::string& line : capture->lines())
        if (line.find("lit.glsl") != std::string::npos && line.find("does not compile") != std::string::npos)
            said.push_back(line.substr(0, line.find(':')));
    std::vector<std::string> expected = {"shader \"shaders/lit.glsl\" (untextured) does not compile",
                                         "shader \"shaders/lit.glsl\" does not compile"};
    EXPECT_EQ(said, expected);
    EXPECT_FALSE(renderer->ok());
    EXPECT_NE(renderer->error().find("lit.glsl"), std::string::npos) << renderer->error();
    log().removeSink(capture);
    TearDown();
    fs::remove_all(top);
}

TEST_F(GlFixture, TexturedAndUntexturedMaterialsOfOneShaderEachShowTheirOwn) {
    // Two lit quads, one with a green picture over white, one yellow without any: drawn in one
    // run of the shader, each with its own program variant; then the picture moves across.
    camera(Vec4(0, 0, 0, 1));
    world->createObject("Sun")->addComponent<Light>()->ambient = Vec4(1, 1, 1, 1);
    auto green = std::make_shared<Texture2D>(1, 1, Vec4(0, 1, 0, 1));
    green->mipmaps = false;
    MeshRenderer* quads[2];
    for (int i = 0; i < 2; ++i) {
        SceneObject* q = world->createObject(i ? "Right" : "Left");
        q->setPosition(Vec3(i ? 0.8f : -0.8f, 0, 3));
        q->addComponent<MeshHolder>()->setMesh(primitives::quad());
        quads[i] = q->addComponent<MeshRenderer>();
    }
    quads[0]->material().setColor("_Color", Vec4(1, 1, 1, 1));
    quads[0]->material().setTexture("_MainTex", green);
    quads[1]->material().setColor("_Color", Vec4(1, 1, 0, 1));
    const auto colours = [&] {
        const Picture p = frame();
        const int y = screen::height() / 2, dx = screen::width() / 8;
        return std::pair{p.at(screen::width() / 2 - dx, y), p.at(screen::width() / 2 + dx, y)};
    };
    auto [left, right] = colours();
    EXPECT_LT(left.r, 0.1f) << "the green picture";
    EXPECT_GT(left.g, 0.8f);
    EXPECT_GT(right.r, 0.8f) << "yellow, no picture";
    EXPECT_GT(right.g, 0.8f);
    quads[1]->material().setColor("_Color", Vec4(1, 1, 1, 1));
    quads[1]->material().setTexture("_MainTex", green);
    Material plain(quads[0]->material().shader());
    plain.setColor("_Color", Vec4(1, 0, 0, 1));
    quads[0]->material() = plain;
    std::tie(left, right) = colours();
    EXPECT_GT(left.r, 0.8f) << "red, no picture now";
    EXPECT_LT(left.g, 0.1f);
    EXPECT_LT(right.r, 0.1f) << "the green picture now";
    EXPECT_GT(right.g, 0.8f);
}

TEST_F(GlFixture, TextsOfTheFiveLanguagesDrawGlyphs) {
    camera(Vec4(0, 0, 0, 1));
    const char* texts[] = {"开始游戏", "開始遊戲", "Start game", "ゲーム開始", "게임 시작"};
    renderer->setWidgetSource([&](WidgetList& list) {
        for (int i = 0; i < 5; ++i)
            list.items.push_back(textDraw(Vec2(20, 20 + i * 60), Vec2(420, 70 + i * 60), texts[i], 32, Vec4(1, 1, 1, 1)));
    });
    const Picture p = frame();
    auto lit = [](Vec4 c) { return c.r > 0.5f; };
    for (int i = 0; i < 5; ++i) {
        const int n = p.count(20, 20 + i * 60, 420, 70 + i * 60, lit);
        EXPECT_GT(n, 150) << texts[i];
    }
    EXPECT_EQ(p.count(450, 0, p.width, p.height, lit), 0);  // nothing outside the rectangles
    // Five texts and one texture: one draw for all of them (and at most one for the GUI pass).
    EXPECT_LE(renderStats().guiDrawCalls, 2);
}

TEST_F(GlFixture, ImageFillCutsTheQuad) {
    camera(Vec4(0, 0, 0, 1));
    renderer->setWidgetSource([&](WidgetList& list) {
        list.items.push_back(quadDraw(Vec2(100, 100), Vec2(300, 140), Vec4(1, 0, 0, 1), nullptr, 0.25f));
    });
    const Picture p = frame();
    EXPECT_TRUE(isRed(p.at(120, 120)));
    EXPECT_TRUE(isRed(p.at(145, 120)));
    EXPECT_FALSE(isRed(p.at(160, 120)));
    EXPECT_FALSE(isRed(p.at(290, 120)));
    // A picture: two texels, red then blue, stretched over the rectangle; half filled shows only
    // the red one, and a vertical fill of a half shows the lower half.
    auto picture = std::make_shared<Texture2D>(2, 1, Vec4(1, 0, 0, 1));
    picture->setPixel(1, 0, Vec4(0, 0, 1, 1));
    picture->filter = TextureFilter::Nearest;
    picture->mipmaps = false;
    renderer->setWidgetSource([&](WidgetList& list) {
        list.items = {quadDraw(Vec2(0, 0), Vec2(200, 50), Vec4(1), picture, 1.0f, false),
                      quadDraw(Vec2(0, 100), Vec2(200, 150), Vec4(1), picture, 0.5f, true)};
    });
    const Picture q = frame();
    EXPECT_TRUE(isRed(q.at(50, 25)));
    EXPECT_TRUE(isBlue(q.at(150, 25)));
    EXPECT_FALSE(isRed(q.at(50, 110)));  // the upper half of the vertical fill is empty
    EXPECT_TRUE(isRed(q.at(50, 140)));
    EXPECT_TRUE(isBlue(q.at(150, 140)));

    // Pictures, texts and plain rectangles in turn still make one draw: small pictures are copied
    // into the glyph atlas. A picture too big for it is a draw of its own.
    auto green = std::make_shared<Texture2D>(16, 16, Vec4(0, 1, 0, 1));
    auto big = std::make_shared<Texture2D>(FontAtlas::maxPictureSize + 1, 8, Vec4(1, 1, 0, 1));
    bool withBig = false;
    renderer->setWidgetSource([&](WidgetList& list) {
        for (int i = 0; i < 4; ++i) {
            list.items.push_back(quadDraw(Vec2(10 + 60 * i, 200), Vec2(60 + 60 * i, 250), Vec4(1), i % 2 ? green : picture));
            list.items.push_back(textDraw(Vec2(10 + 60 * i, 260), Vec2(60 + 60 * i, 300), "Go", 20, Vec4(1)));
            list.items.push_back(quadDraw(Vec2(10 + 60 * i, 300), Vec2(60 + 60 * i, 320), Vec4(0.5f, 0.5f, 0.5f, 1)));
        }
        if (withBig) list.items.push_back(quadDraw(Vec2(300, 200), Vec2(400, 250), Vec4(1), big));
    });
    const Picture r = frame();
    EXPECT_LE(renderStats().guiDrawCalls, 2);
    EXPECT_TRUE(isRed(r.at(20, 220)));
    EXPECT_EQ(r.at(85, 225), Vec4(0, 1, 0, 1));
    withBig = true;
    const Picture b = frame();
    EXPECT_LE(renderStats().guiDrawCalls, 3);
    EXPECT_EQ(b.at(350, 225), Vec4(1, 1, 0, 1));
}

// The first scene's HUD through the widget toolkit's draw list: labels of the buttons and the run
// timer show in their rectangles.
TEST_F(GlFixture, FirstSceneHudShowsItsTexts) {
    TearDown();
    Runtime session(GAME_ASSET_DIR, &registerGameTypes);
    std::string error;
    ASSERT_TRUE(session.start("", &error)) << error;
    // The game opens on its main menu; the HUD under it is what this case looks at.
    if (SceneObject* menu = session.world().findByPath("/MainMenu")) menu->setActive(false);
    WindowSettings ws;
    ws.hidden = true;
    ws.vsync = false;
    auto win = Window::open(session.world(), ws, error);
    ASSERT_TRUE(win) << error;
    auto r = std::make_unique<Renderer>(session.world(), RendererSettings{});
    session.world().frame(1.0f / 60.0f);
    Picture p;
    p.px = r->readPixels(p.width, p.height);
    auto white = [](Vec4 c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; };
    for (const char* path : {"/Canvasz/HUD/Attack/AttackLabel", "/Canvasz/HUD/Jump/JumpLabel", "/Canvasz/RunTime"}) {
        SceneObject* o = session.world().findByPath(path);
        ASSERT_TRUE(o) << path;
        const ScreenRect rc = widgets::screenRectOf(*o);
        EXPECT_GT(p.count(int(rc.x), int(rc.y), int(rc.x + rc.width), int(rc.y + rc.height), white), 30) << path;
    }
    // The HUD takes a handful of draws, not one per widget.
    EXPECT_LE(renderStats().guiDrawCalls, 6);
    session.destroyObjects();
    r.reset();
    win.reset();
}

TEST_F(GlFixture, FpsLabelAtTheTopNearTheMiddle) {
    camera(Vec4(0, 0, 0, 1));
    world->createObject("Fps")->addComponent<fps>();
    frame();
    const Picture p = frame();
    // Orange (1, 0.5, 0) text in the rectangle from x = w/2 - 40, y = 0, 200 x 200.
    auto orange = [](Vec4 c) { return c.r > 0.8f && c.g > 0.3f && c.g < 0.7f && c.b < 0.2f; };
    const int x0 = p.width / 2 - 40;
    EXPECT_GT(p.count(x0, 0, x0 + 200, 200, orange), 200);
    EXPECT_EQ(p.count(0, 0, x0, p.height, orange), 0);
    EXPECT_EQ(p.count(x0 + 200, 0, p.width, p.height, orange), 0);
    EXPECT_EQ(p.count(0, 200, p.width, p.height, orange), 0);
    // Font size 40: the capitals of "FPS: 0" stand about 28 pixels tall.
    int top = p.height, bottom = -1;
    for (int y = 0; y < 200; ++y)
        if (p.count(x0, y, x0 + 200, y + 1, orange) > 0) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_GE(bottom - top, 20);
    EXPECT_LE(bottom - top, 44);
}

TEST_F(GlFixture, ScreenshotCommandSavesTheNextFrame) {
    camera(Vec4(0, 1, 0, 1));
    auto capture = std::make_shared<CaptureSink>();
    Console console(*world, capture);
    installRenderConsole(console);
    const auto dir = std::filesystem::temp_directory_path() / ("shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "frame.png").string();
    ASSERT_EQ(console.runText("screenshot \"" + file + "\"\n", "shot.script"), 0) << console.lastError();
    std::string error;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = Texture2D::decode(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->width(), screen::width());
    EXPECT_EQ(t->pixel(3, 3), Vec4(0, 1, 0, 1));
    // A folder that does not exist: a clear failure, the run goes on.
    EXPECT_EQ(console.runText("screenshot \"" + (dir / "no" / "such" / "x.png").string() + "\"\n", "bad.script"), 1);
    EXPECT_NE(console.lastError().find("cannot write the screenshot"), std::string::npos) << console.lastError();
    std::filesystem::remove_all(dir);
}

namespace {
void compileEveryShader(Renderer& r, const char* target) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(GAME_ASSET_DIR) + "/shaders")) {
        if (e.path().extension() != ".glsl") continue;
        std::string error;
        auto s = Shader::load("shaders/" + e.path().filename().string(), error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(r.compile(*s), "") << e.path().filename() << " on " << target;
        // And each variant it has.
        if (s->hasSkinnedVariant()) {
            EXPECT_EQ(r.compile(*s, true), "") << e.path().filename() << " skinned on " << target;
        }
        if (s->hasUntexturedVariant()) {
            EXPECT_EQ(r.compile(*s, false, true), "") << e.path().filename() << " untextured on " << target;
        }
        ++n;
    }
    EXPECT_GE(n, 3);
}
}  // namespace

TEST_F(GlFixture, EveryShaderCompilesOnGl33CoreAndGles30) {
    EXPECT_NE(renderer->glDescription().find("Core Profile"), std::string::npos) << renderer->glDescription();
    compileEveryShader(*renderer, "GL 3.3 core");
    TearDown();
    open(true);
    EXPECT_NE(renderer->glDescription().find("OpenGL ES 3"), std::string::npos) << renderer->glDescription();
    compileEveryShader(*renderer, "GLES 3.0");
    // The GUI pass runs on GLES too.
    world->createObject("Fps")->addComponent<fps>();
    camera(Vec4(0, 0, 0, 1));
    const Picture p = frame();
    auto orange = [](Vec4 c) { return c.r > 0.8f && c.g > 0.3f && c.g < 0.7f && c.b < 0.2f; };
    EXPECT_GT(p.count(0, 0, p.width, 200, orange), 100);
}

// The mouse and a finger through the window's own event queue reach the widgets: a drag on the
// movement joystick of the first scene moves it, a release lets it go; two fingers hold both
// joysticks at once.
TEST_F(GlFixture, MouseAndTouchDriveTheJoysticks) {
    TearDown();
    Runtime session(GAME_ASSET_DIR, &registerGameTypes);
    std::string error;
    ASSERT_TRUE(session.start("", &error)) << error;
    WindowSettings ws;
    ws.hidden = true;
    ws.vsync = false;
    auto win = Window::open(session.world(), ws, error);
    ASSERT_TRUE(win) << error;
    RendererSettings rs;
    auto r = std::make_unique<Renderer>(session.world(), rs);
    World& w = session.world();
    w.frame(1.0f / 60.0f);
    // The game opens on its main menu; the joysticks are on the HUD under it.
    if (SceneObject* menu = w.findByPath("/MainMenu")) menu->setActive(false);
    SceneObject* move = w.findByPath("/Canvasz/HUD/MoveStick");
    SceneObject* view = w.findByPath("/Canvasz/HUD/ViewStick");
    ASSERT_TRUE(move && view);
    auto centre = [](SceneObject* o) {
        const ScreenRect rect = widgets::screenRectOf(*o);
        return Vec2(rect.x + rect.width / 2, rect.y + rect.height / 2);
    };
    const Vec2 m = centre(move), v = centre(view);
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) w.frame(1.0f / 60.0f);
    };
    // Mouse: press on the stick (the widgets see it in the same frame), drag to the right.
    win->queueSynthetic(Window::Synthetic::Down, m);
    step(1);
    WidgetsModule* ui = w.module<WidgetsModule>();
    ASSERT_TRUE(ui);
    EXPECT_TRUE(ui->pointerHeld(0));
    EXPECT_NEAR(ui->pointerPosition(0).x, m.x, 1.0f);
    step(1);
    for (int i = 1; i <= 6; ++i) {
        win->queueSynthetic(Window::Synthetic::Move, m + Vec2(10.0f * i, 0));
        step(1);
    }
    step(1);
    EXPECT_TRUE(UIYG::Move);
    EXPECT_GT(glm::length(UIYG::dir), 0.1f);
    win->queueSynthetic(Window::Synthetic::Up, m + Vec2(60, 0));
    step(2);
    EXPECT_FALSE(UIYG::Move);
    // Two fingers: one on each stick.
    win->queueSynthetic(Window::Synthetic::Down, m, 1);
    win->queueSynthetic(Window::Synthetic::Down, v, 2);
    step(2);
    for (int i = 1; i <= 6; ++i) {
        win->queueSynthetic(Window::Synthetic::Move, m + Vec2(0, -10.0f * i), 1);
        win->queueSynthetic(Window::Synthetic::Move, v + Vec2(10.0f * i, 0), 2);
        step(1);
    }
    step(1);
    EXPECT_TRUE(UIYG::Move);
    EXPECT_TRUE(UIRYG::Move);
    win->queueSynthetic(Window::Synthetic::Up, m, 1);
    win->queueSynthetic(Window::Synthetic::Up, v, 2);
    step(2);
    EXPECT_FALSE(UIYG::Move);
    EXPECT_FALSE(UIRYG::Move);
    session.destroyObjects();
    r.reset();
    win.reset();
}

// Keys from the window reach the keyboard module; F12 saves a screenshot, F11 and Alt+Enter
// switch full screen.
TEST_F(GlFixture, KeysReachTheKeyboardAndTheWindowKeys) {
    camera(Vec4(0, 0, 0, 1));
    keys::releaseAll();
    ASSERT_TRUE(window->queueSyntheticKey("W", true));
    frame();
    EXPECT_TRUE(keys::isHeld(Key::W));
    window->queueSyntheticKey("W", false);
    frame();
    EXPECT_FALSE(keys::isHeld(Key::W));
    EXPECT_FALSE(window->queueSyntheticKey("NoSuchKey", true));

    const auto dir = std::filesystem::temp_directory_path() / ("f12-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    window->setScreenshotFolder(dir.string());
    const auto before = capturer().finishedCount();
    window->queueSyntheticKey("F12", true);
    frame();
    window->queueSyntheticKey("F12", false);
    frame();
    EXPECT_EQ(capturer().finishedCount(), before + 1);
    EXPECT_EQ(capturer().lastError(), "");
    int pngs = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 1);
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(window->fullscreen());
    window->queueSyntheticKey("F11", true);
    frame();
    window->queueSyntheticKey("F11", false);
    frame();
    EXPECT_TRUE(window->fullscreen());
    window->queueSyntheticKey("Return", true, true);
    frame();
    EXPECT_FALSE(window->fullscreen());
}

// Image effects on a camera, on GL 3.3 core and GLES 3.0: a red quad on blue through a chain of
// material passes (invert, colour-multiply) in the order they sit on the camera, read back by
// pixels; with no effect left the picture is the plain one again.
TEST_F(GlFixture, ImageEffectsRunInOrderOverTheCamerasPicture) {
    for (bool useGles : {false, true}) {
        SCOPED_TRACE(useGles ? "GLES 3.0" : "GL 3.3 core");
        TearDown();
        open(useGles);
        Camera* cam = camera(Vec4(0, 0, 1, 1));
        SceneObject* q = world->createObject("Quad");
        q->setPosition(Vec3(0, 0, 3));
        q->addComponent<MeshHolder>()->setMesh(primitives::quad());
        auto* r = q->addComponent<MeshRenderer>();
        r->shader = "shaders/unlit.glsl";
        r->setMaterials({});
        r->onCreate();
        r->material().setColor("_Color", Vec4(1, 0, 0, 1));
        auto effect = [&](bool invert, Vec4 colour) {
            auto* e = cam->object()->addComponent<ImageEffect>();
            e->shader = "shaders/effect_tint.glsl";
            e->onCreate();
            EXPECT_TRUE(e->material());
            e->material()->setFloat("_Invert", invert ? 1.0f : 0.0f);
            e->material()->setColor("_Color", colour);
            return e;
        };
        const Vec4 half(1, 0.5f, 1, 1);
        struct Case {
            const char* chain;
            std::vector<std::pair<bool, Vec4>> passes;
            Vec4 centre, edge;  // the quad, the clear colour
        } cases[] = {
            {"invert", {{true, Vec4(1)}}, {0, 1, 1, 1}, {1, 1, 0, 1}},
            {"invert, then multiply", {{true, Vec4(1)}, {false, half}}, {0, 0.5f, 1, 1}, {1, 0.5f, 0, 1}},
            {"multiply, then invert", {{false, half}, {true, Vec4(1)}}, {0, 1, 1, 1}, {1, 1, 0, 1}},
            {"three passes", {{true, Vec4(1)}, {true, Vec4(1)}, {false, half}}, {1, 0, 0, 1}, {0, 0, 1, 1}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chain);
            for (const auto& [invert, colour] : c.passes) effect(invert, colour);
            const Picture p = frame();
            const Vec4 centre = p.at(p.width / 2, p.height / 2), edge = p.at(5, 5);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(centre[k], c.centre[k], 0.01f) << "channel " << k;
                EXPECT_NEAR(edge[k], c.edge[k], 0.01f) << "channel " << k;
            }
            world->destroyNow(cam->object());  // its effects go with it
            cam = camera(Vec4(0, 0, 1, 1));
        }
        // A pass whose shader does not compile is left out of the chain, first or last.
        auto broken = std::make_shared<Shader>("test/broken.glsl", "#ifdef VERTEX\nvoid main() { nonsense; }\n#endif\n"
                                                                   "#ifdef FRAGMENT\nvoid main() {}\n#endif\n");
        for (bool brokenFirst : {true, false}) {
            SCOPED_TRACE(brokenFirst ? "broken pass first" : "broken pass last");
            if (!brokenFirst) effect(true, Vec4(1));
            cam->object()->addComponent<ImageEffect>()->setMaterial(std::make_shared<Material>(broken));
            if (brokenFirst) effect(true, Vec4(1));
            const Picture p = frame();
            EXPECT_NEAR(p.at(p.width / 2, p.height / 2).g, 1.0f, 0.01f);  // inverted red: cyan
            EXPECT_NEAR(p.at(5, 5).b, 0.0f, 0.01f);                       // inverted blue: yellow
            EXPECT_NEAR(p.at(5, 5).r, 1.0f, 0.01f);
            world->destroyNow(cam->object());
            cam = camera(Vec4(0, 0, 1, 1));
        }
        // A switched-off effect is skipped; none left: the plain picture.
        effect(true, Vec4(1))->setEnabled(false);
        const Picture plain = frame();
        EXPECT_TRUE(isRed(plain.at(plain.width / 2, plain.height / 2)));
        EXPECT_TRUE(isBlue(plain.at(5, 5)));
    }
}

// A volume built on the CPU, sampled by a pass: each slice shows its own colour, the coarsest
// mipmap level their mean; bytes and floats alike, on both GL targets.
TEST_F(GlFixture, VolumeTexturesAreSampledBySliceAndByMipmapLevel) {
    const std::string source = R"(
#ifdef VERTEX
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUv;
uniform sampler3D _Volume;
uniform float _Slice;
uniform float _Level;
out vec4 fragColor;
void main() { fragColor = textureLod(_Volume, vec3(vUv, _Slice), _Level); }
#endif
)";
    for (bool useGles : {false, true})
        for (TexelFormat format : {TexelFormat::Rgba8, TexelFormat::Rgba32F}) {
            SCOPED_TRACE(std::string(useGles ? "GLES 3.0" : "GL 3.3 core") +
                         (format == TexelFormat::Rgba8 ? ", bytes" : ", floats"));
            TearDown();
            open(useGles);
            Camera* cam = camera(Vec4(0, 0, 0, 1));
            // Four slices: red, green, blue, white (a quarter grey for floats: values kept apart
            // from the byte path's).
            const Vec4 slices[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
            auto volume = std::make_shared<Texture3D>(4, 4, 4, format);
            volume->filter = TextureFilter::Nearest;
            for (int z = 0; z < 4; ++z)
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        volume->setTexel(x, y, z, format == TexelFormat::Rgba8 || z < 3 ? slices[z] : Vec4(0.25f, 0.25f, 0.25f, 1));
            auto shader = std::make_shared<Shader>("test/volume.glsl", source);
            auto* e = cam->object()->addComponent<ImageEffect>();
            e->setMaterial(std::make_shared<Material>(shader));
            e->material()->setTexture3D("_Volume", volume);
            for (int z = 0; z < 4; ++z) {
                e->material()->setFloat("_Slice", (float(z) + 0.5f) / 4.0f);
                e->material()->setFloat("_Level", 0.0f);
                const Vec4 want = format == TexelFormat::Rgba8 || z < 3 ? slices[z] : Vec4(0.25f, 0.25f, 0.25f, 1);
                const Picture p = frame();
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.at(p.width / 3, p.height / 2)[k], want[k], 0.01f) << "slice " << z;
            }
            // Level 2 is one texel: the mean of the four slices.
            e->material()->setFloat("_Level", 2.0f);
            const Picture p = frame();
            const Vec4 mean = format == TexelFormat::Rgba8 ? Vec4(0.5f, 0.5f, 0.5f, 1) : Vec4(0.3125f, 0.3125f, 0.3125f, 1);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.at(10, 10)[k], mean[k], 0.01f) << "channel " << k;
        }
}

// A skinned figure bent at its joint is drawn where its CPU-skinned vertices project, on GL 3.3
// core and on GLES 3.0 alike: every triangle's projected centre is covered, nothing is drawn
// outside the projected vertices, the unbent upper half's place stays empty, and the two
// contexts' silhouettes agree.
TEST_F(GlFixture, SkinnedFigureMatchesItsPoseOnGl33AndGles30) {
    auto isClear = [](Vec4 c) { return c.b > 0.9f && c.r < 0.1f && c.g < 0.1f; };
    std::vector<std::vector<bool>> silhouettes;
    for (bool useGles : {false, true}) {
        SCOPED_TRACE(useGles ? "GLES 3.0" : "GL 3.3 core");
        TearDown();
        open(useGles);
        Camera* cam = camera(Vec4(0, 0, 1, 1));
        cam->object()->setPosition(Vec3(0, 1, -5));
        std::string error;
        auto material = std::make_shared<Material>(*Material::shared("shaders/lit.glsl", error));
        material->setColor("_Color", Vec4(1, 0, 0, 1));
        testfigures::SkinnedBar bar(*world, Vec3(0.0f), material);
        bar.bend(90.0f);  // the upper half points along -X (a quarter turn about +Z)
        const Picture p = frame();
        const Mat4 viewProj = cam->projection(cam->aspectFor(p.width, p.height)) * cam->view();
        auto toPixel = [&](Vec3 w) {
            const Vec4 c = viewProj * Vec4(w, 1.0f);
            const Vec3 ndc = Vec3(c) / c.w;
            return Vec2((ndc.x * 0.5f + 0.5f) * float(p.width), (0.5f - ndc.y * 0.5f) * float(p.height));
        };
        const std::vector<Vec3> posed = bar.skin->skinnedPositions();
        Vec2 lo(1e9f), hi(-1e9f);
        for (const Vec3& v : posed) {
            lo = glm::min(lo, toPixel(v));
            hi = glm::max(hi, toPixel(v));
        }
        // The CPU-skinned triangles filled in at pixel centres, both windings (the outline of a
        // closed mesh): the GPU's picture must cover the same pixels.
        const Mesh& mesh = *bar.skin->mesh;
        std::vector<bool> expected(size_t(p.width) * p.height, false);
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const Vec2 a = toPixel(posed[mesh.indices[t]]), b = toPixel(posed[mesh.indices[t + 1]]),
                       c = toPixel(posed[mesh.indices[t + 2]]);
            auto edge = [](Vec2 u, Vec2 v, Vec2 q) { return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x); };
            const float area = edge(a, b, c);
            if (std::abs(area) < 1e-4f) continue;
            const Vec2 mn = glm::max(glm::floor(glm::min(a, glm::min(b, c))), Vec2(0.0f));
            const Vec2 mx = glm::min(glm::ceil(glm::max(a, glm::max(b, c))), Vec2(float(p.width - 1), float(p.height - 1)));
            for (int y = int(mn.y); y <= int(mx.y); ++y)
                for (int x = int(mn.x); x <= int(mx.x); ++x) {
                    const Vec2 q(float(x) + 0.5f, float(y) + 0.5f);
                    const float w0 = edge(b, c, q) / area, w1 = edge(c, a, q) / area, w2 = edge(a, b, q) / area;
                    if (w0 >= 0 && w1 >= 0 && w2 >= 0) expected[size_t(y) * p.width + x] = true;
                }
        }
        size_t want = 0, missing = 0, extra = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const bool e = expected[size_t(y) * p.width + x], drawn = !isClear(p.at(x, y));
                want += e ? 1 : 0;
                missing += e && !drawn ? 1 : 0;
                extra += drawn && !e ? 1 : 0;
            }
        EXPECT_GT(want, 1000u);
        // Pixels on the outline may fall either way.
        EXPECT_LE(missing, want / 50) << want;
        EXPECT_LE(extra, want / 50) << want;
        int outside = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const bool in = x >= lo.x - 2 && x <= hi.x + 2 && y >= lo.y - 2 && y <= hi.y + 2;
                outside += !in && !isClear(p.at(x, y)) ? 1 : 0;
            }
        EXPECT_EQ(outside, 0);
        // Where the upper half would stand unbent: empty.
        const Vec2 straight = toPixel(Vec3(0, 1.8f, 0));
        EXPECT_TRUE(isClear(p.at(int(straight.x), int(straight.y))));
        // The bent half reaches out to the left of the screen's middle (-X is the viewer's left).
        const Vec2 tip = toPixel(Vec3(-0.8f, 1.0f, 0));
        EXPECT_LT(tip.x, float(p.width) / 2 - 30);
        EXPECT_FALSE(isClear(p.at(int(tip.x), int(tip.y))));
        std::vector<bool> mask(size_t(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) mask[size_t(y) * p.width + x] = !isClear(p.at(x, y));
        silhouettes.push_back(std::move(mask));
    }
    ASSERT_EQ(silhouettes.size(), 2u);
    size_t covered = 0, differ = 0;
    for (size_t i = 0; i < silhouettes[0].size(); ++i) {
        covered += silhouettes[0][i] ? 1 : 0;
        differ += silhouettes[0][i] != silhouettes[1][i] ? 1 : 0;
    }
    EXPECT_GT(covered, 2000u);
    EXPECT_LE(differ, covered / 100);
}

// One material per sub-mesh on the skinned path: the lower half of the bent figure in one
// colour, the upper half in another, on both contexts.
TEST_F(GlFixture, SkinnedSubMeshesDrawWithTheirOwnMaterials) {
    for (bool useGles : {false, true}) {
        SCOPED_TRACE(useGles ? "GLES 3.0" : "GL 3.3 core");
        TearDown();
        open(useGles);
        Camera* cam = camera(Vec4(0, 0, 1, 1));
        cam->object()->setPosition(Vec3(0, 1, -5));
        std::string error;
        auto red = std::make_shared<Material>(*Material::shared("shaders/lit.glsl", error));
        red->setColor("_Color", Vec4(1, 0, 0, 1));
        auto green = std::make_shared<Material>(*Material::shared("shaders/lit.glsl", error));
        green->setColor("_Color", Vec4(0, 1, 0, 1));
        testfigures::SkinnedBar bar(*world, Vec3(0.0f), red);
        // The side quads come ring by ring from the foot: the first half of them is the lower half.
        Mesh& m = *bar.skin->mesh;
        const std::uint32_t sides = 8 * 4 * 6, half = sides / 2;
        m.subMeshes = {{0, half}, {half, std::uint32_t(m.indices.size()) - half}};
        m.markChanged();
        bar.skin->materials = {red, green};
        bar.bend(90.0f);
        const Picture p = frame();
        const Mat4 viewProj = cam->projection(cam->aspectFor(p.width, p.height)) * cam->view();
        auto at = [&](Vec3 w) {
            const Vec4 c = viewProj * Vec4(w, 1.0f);
            const Vec3 ndc = Vec3(c) / c.w;
            return p.at(int((ndc.x * 0.5f + 0.5f) * float(p.width)), int((0.5f - ndc.y * 0.5f) * float(p.height)));
        };
        const Vec4 low = at(Vec3(0, 0.4f, -0.2f)), high = at(Vec3(-0.7f, 1.0f, -0.2f));
        EXPECT_GT(low.r, 0.3f);
        EXPECT_LT(low.g, 0.1f);
        EXPECT_GT(high.g, 0.3f);
        EXPECT_LT(high.r, 0.1f);
    }
}
