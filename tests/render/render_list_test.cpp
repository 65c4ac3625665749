// The render list without GL: what a world's render scene turns into for one frame (culling
// against the camera, coarser stand-ins, the sort into batches, sprites and image effects, the
// sun's shadow map), and the scene's own registry of drawables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/SceneObject.h"
#include "core/World.h"
#include "render/Camera.h"
#include "render/ImageEffect.h"
#include "render/MeshRenderer.h"
#include "render/RenderList.h"
#include "render/RenderScene.h"
#include "widgets/Canvas.h"
#include "widgets/Image.h"
#include "widgets/Layout.h"
#include "widgets/Text.h"
#include "assets/Assets.h"
#include "SkinnedBar.h"

#include <glm/gtc/matrix_transform.hpp>

using namespace eng;

namespace {

struct RenderListTest : ::testing::Test {
    RenderListTest() {
        assets::setRoot(GAME_ASSET_DIR);
        std::string error;
        for (int i = 0; i < 2; ++i) {
            auto m = std::make_shared<Material>(*Material::shared("shaders/lit.glsl", error));
            m->setColor("_Color", Vec4(float(i), 0, 0, 1));
            materials.push_back(m);
        }
        cameraObject = world.createObject("Camera");  // at the origin, looking along +Z
        camera = cameraObject->addComponent<Camera>();
    }
    ~RenderListTest() override {
        while (world.rootCount()) world.destroyNow(world.rootAt(world.rootCount() - 1));
    }
    MeshRenderer* meshAt(const std::string& name, Vec3 p, const MeshPtr& mesh, const MaterialPtr& material) {
        SceneObject* o = world.createObject(name);
        o->setPosition(p);
        o->addComponent<MeshHolder>()->setMesh(mesh);
        auto* r = o->addComponent<MeshRenderer>();
        r->setSharedMaterial(material);
        return r;
    }
    const RenderList& build() {
        builder.build(scene, 640, 360, list);
        return list;
    }
    static std::string nameOf(const DrawItem& d) { return d.source->object()->name(); }

    World world;
    RenderScene scene{world};
    RenderListBuilder builder;
    RenderList list;
    std::vector<MaterialPtr> materials;
    SceneObject* cameraObject = nullptr;
    Camera* camera = nullptr;
};

}  // namespace

TEST_F(RenderListTest, OnlyWhatTheCameraCanSeeIsListed) {
    const MeshPtr box = primitives::box();
    struct Case {
        const char* name;
        Vec3 at;
        bool visible;
    } cases[] = {
        {"Ahead", {0, 0, 5}, true},
        {"Behind", {0, 0, -5}, false},
        {"FarLeft", {-50, 0, 5}, false},
        {"FarAbove", {0, 40, 5}, false},
        {"PastTheFarPlane", {0, 0, 1100}, false},
        {"BeforeTheNearPlane", {0, 0, -0.5f}, true},  // its bounding sphere reaches past the near plane
        // At z = 10 the left edge is at x = -10.26 and slants at 45.7 degrees: the box's bounding
        // sphere (radius 0.87) still reaches in with its centre at -10.9, not from -12.
        {"StraddlingTheLeftEdge", {-10.9f, 0, 10}, true},
        {"PastTheLeftEdge", {-12.0f, 0, 10}, false},
    };
    for (const Case& c : cases) meshAt(c.name, c.at, box, materials[0]);
    const RenderList& l = build();
    ASSERT_EQ(l.cameras.size(), 1u);
    std::set<std::string> seen;
    for (const DrawItem& d : l.cameras[0].opaque) seen.insert(nameOf(d));
    for (const Case& c : cases) EXPECT_EQ(seen.count(c.name) == 1, c.visible) << c.name;
    // Turned round, the camera sees the one behind it and not the one ahead.
    cameraObject->setEuler(Vec3(0, 180, 0));
    seen.clear();
    for (const DrawItem& d : build().cameras[0].opaque) seen.insert(nameOf(d));
    EXPECT_TRUE(seen.count("Behind"));
    EXPECT_FALSE(seen.count("Ahead"));
}

TEST_F(RenderListTest, ItemsAreSortedIntoBatchesOfOneMaterialAndMeshNearToFar) {
    const MeshPtr box = primitives::box(), quad = primitives::quad();
    // Made in a shuffled order: material, mesh and distance mixed.
    meshAt("B1-far", {0, 0, 30}, box, materials[1]);
    meshAt("A-box-mid", {1, 0, 20}, box, materials[0]);
    meshAt("A-quad", {0, 1, 8}, quad, materials[0]);
    meshAt("B1-near", {0, 0, 6}, box, materials[1]);
    meshAt("A-box-near", {-1, 0, 10}, box, materials[0]);
    meshAt("B1-mid", {0, -1, 12}, box, materials[1]);
    const CameraView& v = build().cameras[0];
    ASSERT_EQ(v.opaque.size(), 6u);
    ASSERT_EQ(v.batches.size(), 3u);
    size_t covered = 0;
    float nearest = 0.0f;  // the runs go by their nearest item, so the depth test hides the most
    for (const DrawBatch& b : v.batches) {
        EXPECT_EQ(b.first, covered);
        covered += b.count;
        const DrawItem& head = v.opaque[b.first];
        EXPECT_LE(nearest, head.distance) << nameOf(head);
        nearest = head.distance;
        for (size_t i = b.first; i < b.first + b.count; ++i) {
            EXPECT_EQ(v.opaque[i].material, head.material);
            EXPECT_EQ(v.opaque[i].mesh->get(), head.mesh->get());
            if (i > b.first) {
                EXPECT_LT(v.opaque[i - 1].distance, v.opaque[i].distance) << nameOf(v.opaque[i]);
            }
        }
    }
    EXPECT_EQ(covered, v.opaque.size());
    // Batches of one material are next to each other; the three of the second material in one.
    std::vector<std::string> order;
    for (const DrawItem& d : v.opaque) order.push_back(nameOf(d));
    const auto at = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    EXPECT_EQ(std::abs(at("B1-near") - at("B1-far")), 2);
    EXPECT_LT(at("B1-near"), at("B1-mid"));
    EXPECT_LT(at("B1-mid"), at("B1-far"));
    EXPECT_EQ(at("A-box-near") + 1, at("A-box-mid"));
    // Each item's instance data is its placement and its normal matrix.
    for (size_t i = 0; i < v.opaque.size(); ++i) {
        const float* inst = &v.instances[i * CameraView::floatsPerInstance];
        EXPECT_EQ(inst[12], v.opaque[i].model[3][0]);
        EXPECT_EQ(inst[14], v.opaque[i].model[3][2]);
        EXPECT_FLOAT_EQ(inst[16], 1.0f);  // unscaled, unturned: the identity
        EXPECT_FLOAT_EQ(inst[17], 0.0f);
    }
}

TEST_F(RenderListTest, AKnownSceneGivesItsDrawItems) {
    // Two cameras, a light, a sphere near and far, a mesh of two sub-meshes with a material each,
    // a sprite, a renderer switched off, and two image effects on the second camera.
    SceneObject* sun = world.createObject("Sun");
    sun->setEuler(Vec3(90, 0, 0));  // shines down
    auto* light = sun->addComponent<Light>();
    light->color = Vec4(1, 0.5f, 0.25f, 1);
    light->intensity = 2.0f;
    SceneObject* top = world.createObject("TopCamera");
    auto* topCam = top->addComponent<Camera>();
    topCam->depth = 5;
    topCam->clear = false;
    camera->depth = 1;
    auto* e1 = top->addComponent<ImageEffect>();
    e1->setMaterial(std::make_shared<Material>(materials[0]->shader()));
    auto* e2 = top->addComponent<ImageEffect>();
    e2->setMaterial(std::make_shared<Material>(materials[0]->shader()));
    auto* off = top->addComponent<ImageEffect>();
    off->setMaterial(std::make_shared<Material>(materials[0]->shader()));
    off->setEnabled(false);

    const MeshPtr sphere = primitives::sphere();
    ASSERT_FALSE(sphere->lods.empty());
    meshAt("NearBall", {0, 0, 2}, sphere, materials[0]);
    meshAt("FarBall", {0, 0, 200}, sphere, materials[0]);
    auto two = mergeMeshes({{primitives::box(), -1, Mat4(1.0f)}, {primitives::quad(), -1, Mat4(1.0f)}},
                           MeshMergeOptions{false, true});
    ASSERT_EQ(two->subMeshes.size(), 2u);
    MeshRenderer* pair = meshAt("Pair", {3, 0, 10}, two, materials[0]);
    pair->setMaterials({materials[0], materials[1]});
    meshAt("Hidden", {0, 0, 4}, primitives::box(), materials[0])->setEnabled(false);
    SceneObject* s = world.createObject("Sprite");
    s->setPosition(Vec3(0, 0, 3));
    auto* sprite = s->addComponent<SpriteRenderer>();
    sprite->color = Vec4(0, 1, 0, 1);

    const RenderList& l = build();
    EXPECT_NEAR(l.light.direction.y, -1.0f, 1e-5f);
    EXPECT_NEAR(l.light.color.g, 0.5f, 1e-6f);  // lit in linear values: 0.5 on the screen is 0.25, twice
    ASSERT_EQ(l.cameras.size(), 2u);
    EXPECT_EQ(l.cameras[0].camera, camera);  // by depth
    EXPECT_EQ(l.cameras[1].camera, topCam);
    EXPECT_FALSE(l.cameras[1].clear);
    EXPECT_TRUE(l.cameras[0].effects.empty());
    ASSERT_EQ(l.cameras[1].effects.size(), 2u);  // the switched-off one is left out, order kept
    EXPECT_EQ(l.cameras[1].effects[0].effect, e1);
    EXPECT_EQ(l.cameras[1].effects[1].effect, e2);

    const CameraView& v = l.cameras[0];
    // Rays to the far plane's corners: 60 degrees high, 640:360 wide, 1000 away along +Z.
    const float up = 1000.0f * std::tan(glm::radians(30.0f)), side = up * 640.0f / 360.0f;
    const Vec3 rays[4] = {{-side, -up, 1000}, {side, -up, 1000}, {side, up, 1000}, {-side, up, 1000}};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(v.cornerRays[k][c], rays[k][c], 0.5f) << "corner " << k;
    std::map<std::string, std::vector<const DrawItem*>> byName;
    for (const DrawItem& d : v.opaque) byName[nameOf(d)].push_back(&d);
    EXPECT_EQ(byName.size(), 3u);
    EXPECT_FALSE(byName.count("Hidden"));
    // Near, the sphere is drawn whole; far, with a coarser stand-in of the same sub-meshes.
    ASSERT_EQ(byName["NearBall"].size(), 1u);
    ASSERT_EQ(byName["FarBall"].size(), 1u);
    EXPECT_EQ(byName["NearBall"][0]->mesh->get(), sphere.get());
    EXPECT_NE(byName["FarBall"][0]->mesh->get(), sphere.get());
    EXPECT_LT((*byName["FarBall"][0]->mesh)->indices.size(), sphere->indices.size());
    // One item per sub-mesh, each with its own material.
    ASSERT_EQ(byName["Pair"].size(), 2u);
    std::set<std::pair<int, const Material*>> parts;
    for (const DrawItem* d : byName["Pair"]) parts.insert({d->subMesh, d->material});
    EXPECT_EQ(parts, (std::set<std::pair<int, const Material*>>{{0, materials[0].get()}, {1, materials[1].get()}}));
    for (const DrawItem& d : v.opaque) EXPECT_EQ(d.kind, DrawKind::Mesh);
    ASSERT_EQ(v.blended.size(), 1u);
    EXPECT_EQ(v.blended[0].kind, DrawKind::Sprite);
    EXPECT_EQ(v.blended[0].color, Vec4(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(v.blended[0].model[3][2], 3.0f);

    // Switching things off takes them out of the next list.
    pair->setEnabled(false);
    sprite->object()->setActive(false);
    light->setEnabled(false);
    const RenderList& after = build();
    EXPECT_EQ(after.cameras[0].opaque.size(), 2u);
    EXPECT_TRUE(after.cameras[0].blended.empty());
    EXPECT_NEAR(after.light.color.g, 1.0f, 1e-6f);  // the default light
    EXPECT_NEAR(after.light.direction.x, glm::normalize(Vec3(0.3f, -1.0f, 0.5f)).x, 1e-6f);
}

TEST_F(RenderListTest, ABandedOverlayGoesOverTheSkyOnlyWhenNothingDrawnReachesItsBand) {
    // A band of 40..90 in height over a wide flat floor (its box, not its bounding sphere,
    // says how high it reaches) and a post; the camera looks along +Z from its height.
    SceneObject* floor = meshAt("Floor", {0, -0.5f, 40}, primitives::box(), materials[0])->object();
    floor->setLocalScale(Vec3(300, 1, 300));
    SceneObject* post = meshAt("Post", {0, 5, 20}, primitives::box(), materials[0])->object();
    auto* band = cameraObject->addComponent<ImageEffect>();
    band->setMaterial(std::make_shared<Material>(materials[0]->shader()));
    band->setOverlay(true);
    band->setHeightBand(40, 90);
    struct Case {
        const char* what;
        float eyeY, postHeight;
        bool overlay, banded, cameraClears;
        bool passOverSky, viewOverSky;
    };
    const Case cases[] = {
        {"eye and all drawn below the band", 2, 10, true, true, true, true, true},
        {"a post reaching into the band", 2, 100, true, true, true, false, false},
        {"the eye inside the band", 60, 10, true, true, true, false, false},
        {"the eye above the band, all drawn below it", 120, 10, true, true, true, false, false},
        {"the eye above the band, all drawn above it", 120, 10, true, true, true, true, true},
        {"not an overlay", 2, 10, false, true, true, false, false},
        {"no band", 2, 10, true, false, true, false, false},
        // It keeps what the cameras before it drew, which the band may lie over.
        {"a camera drawing over the ones before", 2, 10, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool above = std::string(c.what) == "the eye above the band, all drawn above it";
        floor->setActive(!above);
        post->setPosition(Vec3(0, above ? 100.0f : c.postHeight * 0.5f, 20));
        post->setLocalScale(Vec3(1, above ? 1.0f : c.postHeight, 1));
        cameraObject->setPosition(Vec3(0, c.eyeY, 0));
        cameraObject->setEuler(Vec3(c.eyeY > 90 ? 30.0f : 0.0f, 0, 0));
        band->setOverlay(c.overlay);
        band->setHeightBand(c.banded ? 40.0f : 1.0f, c.banded ? 90.0f : 0.0f);
        camera->clear = c.cameraClears;
        const CameraView& v = build().cameras.at(0);
        ASSERT_EQ(v.effects.size(), 1u);
        EXPECT_EQ(v.effects[0].overSky, c.passOverSky);
        EXPECT_EQ(v.effectsOverSky(), c.viewOverSky);
        if (c.eyeY < 40) {  // the floor and the post both in view
            EXPECT_NEAR(v.lowest, -1.0f, 1e-4f);
            EXPECT_NEAR(v.highest, std::max(c.postHeight, 0.0f), 1e-3f);
        }
    }
}

TEST_F(RenderListTest, AMeshThatCannotBeDrawnIsLeftOut) {
    auto bad = std::make_shared<Mesh>();
    bad->name = "Broken";
    bad->positions = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
    bad->indices = {0, 1, 7};  // out of range
    meshAt("Bad", {0, 0, 5}, bad, materials[0]);
    meshAt("Good", {0, 0, 6}, primitives::box(), materials[0]);
    const CameraView& v = build().cameras[0];
    ASSERT_EQ(v.opaque.size(), 1u);
    EXPECT_EQ(nameOf(v.opaque[0]), "Good");
    // Mended, it is drawn from the next frame on.
    bad->indices = {0, 1, 2};
    bad->markChanged();
    EXPECT_EQ(build().cameras[0].opaque.size(), 2u);
}

TEST(RenderScene, DrawablesRegisterWithTheirOwnWorld) {
    World a, b;
    RenderScene sa(a);
    SceneObject* camA = a.createObject("CamA");
    camA->addComponent<Camera>();
    // Enabled before its world had a render scene: picked up when the scene is made.
    SceneObject* camB = b.createObject("CamB");
    camB->addComponent<Camera>();
    SceneObject* tagged = b.createObject("Tagged");
    auto* mainB = tagged->addComponent<Camera>();
    mainB->isMain = true;
    mainB->depth = 3;
    EXPECT_EQ(Camera::main(b), nullptr);  // no render scene yet
    RenderScene sb(b);
    EXPECT_EQ(sa.camerasByDepth().size(), 1u);
    EXPECT_EQ(sb.camerasByDepth().size(), 2u);
    EXPECT_EQ(Camera::main(a), camA->getComponent<Camera>());
    EXPECT_EQ(Camera::main(b), mainB);  // the mark wins over depth order
    tagged->setActive(false);
    EXPECT_EQ(Camera::main(b), camB->getComponent<Camera>());
    tagged->setActive(true);  // enabled again: registered once, not twice
    EXPECT_EQ(sb.camerasByDepth().size(), 2u);
    while (a.rootCount()) a.destroyNow(a.rootAt(a.rootCount() - 1));
    while (b.rootCount()) b.destroyNow(b.rootAt(b.rootCount() - 1));
    EXPECT_TRUE(sb.camerasByDepth().empty());
}

TEST(Textures, VolumesKeepTheirTexelsInTheirFormat) {
    Texture3D bytes(4, 3, 2, TexelFormat::Rgba8), floats(4, 3, 2, TexelFormat::Rgba32F);
    EXPECT_EQ(bytes.bytes().size(), 4u * 3 * 2 * 4);
    EXPECT_TRUE(bytes.floats().empty());
    EXPECT_EQ(floats.floats().size(), 4u * 3 * 2 * 4);
    const auto v0 = floats.version();
    floats.setTexel(3, 2, 1, Vec4(-2.5f, 0.5f, 7.0f, 1.0f));
    EXPECT_EQ(floats.texel(3, 2, 1), Vec4(-2.5f, 0.5f, 7.0f, 1.0f));  // floats keep their range
    EXPECT_EQ(floats.floats()[((1 * 3 + 2) * 4 + 3) * 4], -2.5f);     // (z * height + y) * width + x
    EXPECT_GT(floats.version(), v0);
    bytes.setTexel(1, 1, 1, Vec4(-1.0f, 0.5f, 2.0f, 1.0f));
    EXPECT_EQ(bytes.texel(1, 1, 1), Vec4(0.0f, 128.0f / 255.0f, 1.0f, 1.0f));  // clamped to bytes
    bytes.setTexel(4, 0, 0, Vec4(1.0f));  // outside: ignored
    EXPECT_EQ(bytes.texel(4, 0, 0), Vec4(0.0f));
    EXPECT_EQ(bytes.editFloats(), nullptr);
}

TEST(Textures, OneCacheByPathReportsABadPathOnce) {
    assets::setRoot(GAME_ASSET_DIR);
    // The cache lives as long as the process: a path of its own each time the test runs.
    static int run = 0;
    const std::string bad = "textures/no-such-picture-" + std::to_string(++run) + ".png";
    std::string first, second;
    EXPECT_FALSE(textures::byPath(bad, &first));
    EXPECT_FALSE(textures::byPath(bad, &second));
    EXPECT_NE(first.find(bad), std::string::npos) << first;
    EXPECT_EQ(second, "");
    // A readable one is read once and shared.
    const TexturePtr a = textures::byPath("textures/ui/bar_fill.png", &first);
    ASSERT_TRUE(a);
    EXPECT_EQ(textures::byPath("textures/ui/bar_fill.png"), a);
}

// The widget pass's list and its layout, without GL: canvas widgets in order with their pictures
// resolved (an unreadable one as a see-through stand-in), texts outside a canvas stacked by their
// alignment, and the triangles in runs of one texture.
TEST(WidgetList, CanvasWidgetsAndLooseTextsBecomeWidgetDrawsAndQuads) {
    assets::setRoot(GAME_ASSET_DIR);
    World world;
    SceneObject* canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    SceneObject* bar = world.createObject("Bar", canvas);
    bar->addComponent<LayoutRect>()->size = Vec2(200, 20);
    auto* missing = bar->addComponent<Image>();
    missing->picture = "textures/ui/no-such-picture.png";
    SceneObject* fill = world.createObject("Fill", canvas);
    fill->addComponent<LayoutRect>()->size = Vec2(200, 20);
    auto* red = fill->addComponent<Image>();
    red->color = Vec4(1, 0, 0, 1);
    red->picture = "textures/ui/bar_fill.png";
    red->fillAmount = 0.5f;
    for (const char* name : {"First", "Second"}) {
        auto* t = world.createObject(name)->addComponent<Text>();
        t->text = name;
        t->fontSize = 20;
        t->alignment = TextAlign::TopRight;
    }
    auto* low = world.createObject("Low")->addComponent<Text>();
    low->text = "Low";
    low->fontSize = 10;
    low->alignment = TextAlign::Bottom;

    WidgetList list;
    widgetlist::fromWorld(world, 1280, 720, list);
    ASSERT_EQ(list.items.size(), 5u);
    EXPECT_EQ(list.items[0].object, bar);
    EXPECT_EQ(list.items[0].texture, nullptr);  // unreadable: an untinted stand-in, dark and see-through
    EXPECT_EQ(list.items[0].color, Vec4(0.3f, 0.3f, 0.3f, 0.7f));
    EXPECT_EQ(list.items[1].texture, textures::byPath("textures/ui/bar_fill.png"));
    EXPECT_EQ(list.items[1].color, Vec4(1, 0, 0, 1));
    // Loose texts: one line each (1.5 em), 16 pixels in from the edges, one alignment stacked.
    struct Want {
        const char* text;
        float y, height;
        TextAlign alignment;
    } want[] = {{"First", 16, 30, TextAlign::TopRight},
                {"Second", 46, 30, TextAlign::TopRight},
                {"Low", 720 - 16 - 15, 15, TextAlign::Top}};
    for (size_t i = 0; i < 3; ++i) {
        const WidgetDraw& d = list.items[2 + i];
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(d.kind, WidgetDraw::Kind::Text);
        EXPECT_EQ(d.text, want[i].text);
        EXPECT_FLOAT_EQ(d.rect.y, want[i].y);
        EXPECT_FLOAT_EQ(d.rect.height, want[i].height);
        EXPECT_FLOAT_EQ(d.rect.x, 16.0f);
        EXPECT_FLOAT_EQ(d.rect.width, 1280.0f - 32.0f);
        EXPECT_EQ(d.alignment, want[i].alignment);
    }

    FontAtlas font;
    std::string tried, error;
    const std::string path = FontAtlas::findCjkFont("", tried);
    if (path.empty() || !font.load(path, error)) GTEST_SKIP() << "no font: " << tried << error;
    WidgetGeometry g;
    g.layout(list, font);
    // Two quads and the 14 glyphs of "FirstSecondLow", all in the atlas
    // (the bar's picture is small enough to be copied in): one run.
    ASSERT_EQ(g.runs.size(), 1u);
    EXPECT_EQ(g.runs[0].texture, font.texture());
    EXPECT_EQ(g.vertices.size(), (2 + 14) * 6 * WidgetGeometry::floatsPerVertex);
    EXPECT_EQ(g.runs[0].count, (2 + 14) * 6);
    // The half-filled bar is cut to half its width.
    const float* q = &g.vertices[6 * WidgetGeometry::floatsPerVertex];
    const float* corner = q + 2 * WidgetGeometry::floatsPerVertex;  // the third vertex: max x, max y
    EXPECT_NEAR(corner[0] - q[0], list.items[1].rect.width * 0.5f, 1e-3f);
}

// Skinned meshes are culled by their posed bounds, not their rest shape: a figure whose upper
// half is bent into the view is listed, bent away it is not; its bones are in the frame's palette
// at the item's place, and a disabled one leaves the list.
TEST_F(RenderListTest, SkinnedMeshesAreCulledByTheirPoseAndCarryTheirBones) {
    // The camera looks along +Z; the figure stands just right of its view, so an upper half bent
    // towards the camera's axis is seen and one bent away is not.
    cameraObject->setPosition(Vec3(0, 1, 0));
    camera->fieldOfView = 30.0f;
    testfigures::SkinnedBar bar(world, Vec3(3.1f, 0, 3.5f), materials[0]);
    const MeshPtr mesh = bar.skin->mesh;
    struct Case {
        float bend;
        bool listed;
    } cases[] = {{90.0f, true}, {-90.0f, false}, {90.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bend);
        bar.bend(c.bend);
        const RenderList& l = build();
        ASSERT_EQ(l.cameras.size(), 1u);
        ASSERT_EQ(l.bones.size(), 2u);
        // The upper bone's matrix moves the bind-space tip where the pose puts it.
        const Vec3 tip = Vec3(l.bones[1] * Vec4(0, 2, 0, 1));
        EXPECT_NEAR(glm::length(tip - Vec3(bar.upper->localToWorld() * Vec4(0, 1, 0, 1))), 0.0f, 1e-4f);
        const auto& items = l.cameras[0].skinned;
        EXPECT_EQ(items.size(), c.listed ? 1u : 0u);
        for (const DrawItem& d : items) {
            EXPECT_EQ(d.kind, DrawKind::Skinned);
            EXPECT_EQ(d.boneFirst, 0u);
            EXPECT_EQ(d.boneCount, 2u);
            EXPECT_EQ(d.mesh->get(), mesh.get());
        }
        EXPECT_TRUE(l.cameras[0].opaque.empty());
    }
    // The posed bounds hold every posed vertex, whatever the pose.
    for (float bend : {0.0f, 45.0f, 135.0f}) {
        bar.bend(bend);
        const BoneSpheres s = BoneSpheres::of(*mesh);
        Vec3 lo, hi;
        ASSERT_TRUE(s.posedBounds(bar.skin->boneMatrices(), 0, lo, hi));
        for (const Vec3& p : bar.skin->skinnedPositions()) {
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, lo - 1e-4f)) && glm::all(glm::lessThanEqual(p, hi + 1e-4f)))
                << bend;
        }
    }
    // A second part on the same bones with the same bind poses shares the bones' run of the
    // palette; one with other bind poses gets its own.
    bar.bend(90.0f);
    auto* same = bar.root->parent()->addComponent<SkinnedMesh>();
    same->mesh = testfigures::skinnedBarMesh(0.1f);
    same->materials = {materials[1]};
    same->bones = bar.skin->bones;
    auto* other = world.createObject("Other")->addComponent<SkinnedMesh>();
    other->mesh = testfigures::skinnedBarMesh(0.1f);
    other->mesh->bindPoses[1] = glm::translate(Mat4(1.0f), Vec3(0, -0.5f, 0));
    other->materials = {materials[1]};
    other->bones = bar.skin->bones;
    {
        const RenderList& l = build();
        ASSERT_EQ(l.bones.size(), 4u);
        std::map<const Component*, std::uint32_t> firstOf;
        for (const DrawItem& d : l.cameras[0].skinned) firstOf[d.source] = d.boneFirst;
        ASSERT_EQ(firstOf.size(), 3u);
        EXPECT_EQ(firstOf[bar.skin], firstOf[same]);
        EXPECT_NE(firstOf[bar.skin], firstOf[other]);
        // Its own bind pose in its own run: the upper bone's world matrix times it.
        const Vec3 want = Vec3(bar.upper->localToWorld() * Vec4(0, -0.5f, 0, 1));
        EXPECT_NEAR(glm::length(Vec3(l.bones[firstOf[other] + 1][3]) - want), 0.0f, 1e-5f);
    }
    same->setEnabled(false);
    other->setEnabled(false);
    bar.skin->setEnabled(false);
    EXPECT_TRUE(build().bones.empty());
}

namespace {
// Where a world point lands in the shadow map: x, y over the map and depth, each 0..1 inside.
Vec3 inMap(const ShadowView& s, Vec3 p) { return Vec3(s.lookup * Vec4(p, 1.0f)); }
bool insideMap(const ShadowView& s, Vec3 p) {
    const Vec3 m = inMap(s, p);
    return glm::all(glm::greaterThanEqual(m, Vec3(0.0f))) && glm::all(glm::lessThanEqual(m, Vec3(1.0f)));
}
}  // namespace

TEST_F(RenderListTest, TheSunsShadowMapCoversTheViewAndListsItsCasters) {
    // The camera stands 2 high looking along +Z; the sun shines steeply down, from behind it.
    cameraObject->setPosition(Vec3(0, 2, 0));
    SceneObject* sunObject = world.createObject("Sun");
    sunObject->setEuler(Vec3(60, 20, 0));
    auto* sun = sunObject->addComponent<Light>();
    sun->shadowDistance = 30.0f;
    sun->shadowResolution = 512;
    MeshRenderer* ground = meshAt("Ground", {0, 0, 15}, primitives::box(), materials[0]);
    ground->object()->setLocalScale(Vec3(40, 0.1f, 40));
    ground->castShadows = false;  // a floor that says it casts nothing
    const MeshPtr box = primitives::box();
    meshAt("Near", {1, 0.5f, 8}, box, materials[0]);
    meshAt("Beyond", {0, 0.5f, 120}, box, materials[0]);  // far past the shadows' reach
    // Above and behind the view, out of the camera's sight, but its shadow falls inside the view.
    meshAt("Overhead", Vec3(0, 12, 4) - sunObject->forward() * 6.0f, box, materials[1]);
    std::string error;
    auto unlit = std::make_shared<Material>(*Material::shared("shaders/unlit.glsl", error));
    meshAt("Marker", {-1, 0.5f, 8}, box, unlit);  // its shader casts no shadow
    testfigures::SkinnedBar bar(world, Vec3(-2, 0, 10), materials[1]);

    const ShadowView& s = build().shadow;
    ASSERT_TRUE(s.on);
    EXPECT_EQ(s.size, 512);
    EXPECT_NEAR(s.distance, 30.0f, 1e-4f);
    EXPECT_GT(s.strength, 0.0f);
    std::set<std::string> casters;
    for (const DrawItem& d : s.meshes) casters.insert(nameOf(d));
    EXPECT_EQ(casters, (std::set<std::string>{"Near", "Overhead"}));
    ASSERT_EQ(s.skinned.size(), 1u);
    EXPECT_EQ(s.skinned[0].source, bar.skin);
    EXPECT_EQ(s.instances.size(), s.meshes.size() * ShadowView::floatsPerInstance);
    // One run a mesh, whatever the materials: both boxes are one instanced draw, each with its
    // own placement.
    ASSERT_EQ(s.meshBatches.size(), 1u);
    EXPECT_EQ(s.meshBatches[0].count, 2u);
    for (size_t i = 0; i < s.meshes.size(); ++i)
        EXPECT_FLOAT_EQ(s.instances[i * ShadowView::floatsPerInstance + 13], s.meshes[i].model[3][1]);
    // Everything the camera sees out to the shadows' distance is inside the map; the overhead
    // box nearer the light than the ground under it.
    for (const Vec3& p : {Vec3(0, 0, 1), Vec3(10, 0, 25), Vec3(-10, 0, 25), Vec3(1, 0.5f, 8)})
        EXPECT_TRUE(insideMap(s, p)) << p.x << " " << p.z;
    EXPECT_FALSE(insideMap(s, Vec3(0, 0, 120)));
    EXPECT_LT(inMap(s, sunObject->forward() * -6.0f + Vec3(0, 12, 4)).z, inMap(s, Vec3(0, 0, 4)).z);

    // Walking less than a texel keeps the map where it was; its edges move in whole texels.
    const Vec3 before = inMap(s, Vec3(0.0f));
    for (float step : {0.01f, 0.37f, 1.9f}) {
        cameraObject->setPosition(Vec3(step, 2, step));
        const Vec3 moved = inMap(build().shadow, Vec3(0.0f));
        for (int c = 0; c < 2; ++c) {
            const float texels = (moved[c] - before[c]) * 512.0f;
            EXPECT_NEAR(texels, std::round(texels), 1e-2f) << "step " << step << ", axis " << c;
        }
    }
}

TEST_F(RenderListTest, NoShadowMapWithoutASunThatCastsThem) {
    meshAt("Box", {0, 0, 5}, primitives::box(), materials[0]);
    struct Case {
        const char* what;
        bool light, shadows;
        float strength;
        bool on;
    } cases[] = {{"the default sun", false, true, 0.7f, false},
                 {"shadows off", true, false, 0.7f, false},
                 {"no strength", true, true, 0.0f, false},
                 {"a sun with shadows", true, true, 0.7f, true}};
    SceneObject* sunObject = world.createObject("Sun");
    sunObject->setEuler(Vec3(50, 0, 0));
    auto* sun = sunObject->addComponent<Light>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sun->setEnabled(c.light);
        sun->shadows = c.shadows;
        sun->shadowStrength = c.strength;
        const ShadowView& s = build().shadow;
        EXPECT_EQ(s.on, c.on);
        EXPECT_EQ(s.meshes.size(), c.on ? 1u : 0u);
    }
    // No camera: nothing to cover.
    camera->setEnabled(false);
    EXPECT_FALSE(build().shadow.on);
}
