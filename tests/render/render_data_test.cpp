// Render data without GL: primitives, the mesh merge, materials shared and copied, textures and
// the glyph atlas.
#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "render/ImageEffect.h"
#include "render/Shader.h"
#include "render/FontAtlas.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/MeshRenderer.h"
#include "render/RenderList.h"
#include "render/Texture.h"
#include "assets/Assets.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <set>

using namespace eng;

TEST(Primitives, AreSoundAndOfTheirSize) {
    struct Case {
        const char* name;
        Vec3 size;
    };
    // The sizes are full extents. The plane is flat along Y and the quad along Z, so those axes
    // must measure 0.
    for (Case c : {Case{"Box", {1, 1, 1}}, Case{"Sphere", {1, 1, 1}}, Case{"Capsule", {1, 2, 1}},
                   Case{"Plane", {10, 0, 10}}, Case{"Quad", {1, 1, 0}}}) {
        MeshPtr m = primitives::byName(c.name);
        // An unknown name yields a null pointer, as the last check shows, so this stops the test
        // before the mesh is used.
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->validate(), "") << c.name;
        EXPECT_EQ(m->normals.size(), m->positions.size()) << c.name;
        EXPECT_EQ(m->subMeshes.size(), 1u) << c.name;
        const Vec3 extent = m->boundsMax() - m->boundsMin();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(extent[i], c.size[i], 1e-3f) << c.name << " axis " << i;
    }
    EXPECT_FALSE(primitives::byName("Teapot"));
}

// A normal faces outwards here if it has a positive dot product with its vertex position. That
// works for convex shapes around the origin: a box corner (0.5, 0.5, 0.5) with normal (1, 0, 0)
// gives 0.5. The flat shapes are left out because in a plane through the origin the product is 0.
TEST(Primitives, NormalsPointOutwards) {
    for (MeshPtr m : {primitives::box(), primitives::sphere(), primitives::capsule()})
        for (size_t i = 0; i < m->positions.size(); ++i)
            EXPECT_GT(glm::dot(m->normals[i], m->positions[i]), 0.0f) << m->name << " vertex " << i;
}

// A stage's floor is a unit box scaled to 30 x 1 x 200 m and its arena a sphere squashed into a
// disc: the picture has to repeat every `metres` over each face, not stretch once over it.
TEST(Primitives, TiledCoordinatesFollowTheScaledSurfaceFaceByFace) {
    struct Case {
        const char* name;
        Vec3 scale;
        float metres;
        Vec3 faceNormal;  // the face whose coordinates are measured
        Vec2 span;        // its coordinates' extent, in repeats
    };
    for (Case c : {Case{"Box", {30, 1, 200}, 2, {0, 1, 0}, {15, 100}},   // the floor's top: x and z
                   Case{"Box", {30, 1, 200}, 2, {1, 0, 0}, {100, 0.5f}},  // its long side: z and y
                   Case{"Box", {1, 4, 200}, 4, {0, 0, 1}, {0.25f, 1}},    // a wall's end: x and y
                   Case{"Sphere", {26, 0.04f, 26}, 2, {0, 1, 0}, {0, 0}}}) {
        MeshPtr m = primitives::byName(c.name);
        primitives::tileUvs(*m, c.scale, c.metres);
        for (Mesh* mesh : {m.get(), m->lods.empty() ? m.get() : m->lods.back().mesh.get()}) {
            // The face's two directions in the world, in the order the coordinates take them.
            const Vec3 n = glm::abs(c.faceNormal);
            const int a = n.y > 0.5f ? 0 : n.x > 0.5f ? 2 : 0, b = n.y > 0.5f ? 2 : 1;
            Vec2 lo(1e9f), hi(-1e9f), placeLo(1e9f), placeHi(-1e9f);
            for (size_t i = 0; i < mesh->positions.size(); ++i) {
                if (glm::dot(glm::normalize(mesh->normals[i] / c.scale), c.faceNormal) < 0.9f) continue;
                const Vec3 q = mesh->positions[i] * c.scale;
                lo = glm::min(lo, mesh->uvs[i]);
                hi = glm::max(hi, mesh->uvs[i]);
                placeLo = glm::min(placeLo, Vec2(q[a], q[b]));
                placeHi = glm::max(placeHi, Vec2(q[a], q[b]));
            }
            for (int k = 0; k < 2; ++k) {
                // One repeat every `metres` wherever the face is measured...
                EXPECT_NEAR(hi[k] - lo[k], (placeHi[k] - placeLo[k]) / c.metres, 1e-3f) << c.name << " axis " << k;
                // ...over the whole of a box's face (a squashed sphere's top stops short of its rim).
                if (c.span[k] > 0.0f) {
                    EXPECT_NEAR(hi[k] - lo[k], c.span[k], 1e-3f) << c.name << " axis " << k;
                }
            }
        }
    }
    // A holder without tiling keeps the primitive's own 0..1 coordinates.
    MeshPtr plain = primitives::box();
    primitives::tileUvs(*plain, {30, 1, 200}, 0.0f);
    EXPECT_EQ(plain->uvs, primitives::box()->uvs);
}

namespace {
MeshPtr twoPartMesh() {
    // Two triangles, each its own sub-mesh, sharing no vertex.
    auto m = std::make_shared<Mesh>();
    // The second triangle starts at x = 5, so a test can tell from a position which part it came
    // from.
    m->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    m->normals.assign(6, Vec3(0, 0, -1));
    m->uvs.assign(6, Vec2(0.5f));
    m->indices = {0, 2, 1, 3, 5, 4};
    // Each pair is a first index and an index count, so the second part covers indices 3 to 5.
    m->subMeshes = {{0, 3}, {3, 3}};
    return m;
}
}  // namespace

TEST(MeshMerge, OptionsAndSubMeshSelection) {
    const MeshPtr a = twoPartMesh();
    const Mat4 moved = glm::translate(Mat4(1.0f), Vec3(0, 0, 10));
    struct Case {
        const char* what;
        std::vector<MeshMergeEntry> entries;
        MeshMergeOptions options;
        size_t vertices, subMeshes;
        float firstZ;
    };
    const Case cases[] = {
        {"merged, moved", {{a, -1, moved}, {a, -1, Mat4(1.0f)}}, {true, true}, 12, 1, 10.0f},
        {"kept apart", {{a, -1, moved}, {a, 0, Mat4(1.0f)}}, {false, true}, 9, 3, 10.0f},
        {"transforms ignored", {{a, 1, moved}}, {true, false}, 3, 1, 0.0f},
    };
    for (const Case& c : cases) {
        MeshPtr m = mergeMeshes(c.entries, c.options);
        EXPECT_EQ(m->validate(), "") << c.what;
        EXPECT_EQ(m->vertexCount(), c.vertices) << c.what;
        EXPECT_EQ(m->subMeshes.size(), c.subMeshes) << c.what;
        EXPECT_FLOAT_EQ(m->positions[0].z, c.firstZ) << c.what;
    }
    // Only the chosen sub-mesh's vertices come along, renumbered from 0 in their own order.
    MeshPtr second = mergeMeshes({{a, 1, Mat4(1.0f)}});
    EXPECT_EQ(second->indices, (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_FLOAT_EQ(second->positions[0].x, 5.0f);
}

TEST(MeshMerge, BadEntriesAreSkippedAndNamed) {
    std::vector<std::string> skipped;
    MeshPtr m = mergeMeshes({{nullptr, -1, Mat4(1.0f)}, {twoPartMesh(), 7, Mat4(1.0f)}, {primitives::quad(), -1, Mat4(1.0f)}},
                            {}, &skipped);
    // The four vertices are the quad's: bad entries add nothing and do not stop the good one after
    // them.
    EXPECT_EQ(m->vertexCount(), 4u);
    // One message for each bad entry, in entry order; the size must hold before the two are read
    // by index.
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_NE(skipped[0].find("no mesh"), std::string::npos);
    EXPECT_NE(skipped[1].find("sub-mesh 7 of 2"), std::string::npos);
}

TEST(MeshMerge, NormalsFollowARotation) {
    const Mat4 turn = glm::rotate(Mat4(1.0f), glm::radians(90.0f), Vec3(0, 1, 0));
    MeshPtr m = mergeMeshes({{primitives::quad(), -1, turn}});
    // The quad faces -Z; turned 90 degrees about +Y it faces -X.
    EXPECT_NEAR(m->normals[0].x, -1.0f, 1e-5f);
    // A normal copied without the rotation would still have z = -1 here.
    EXPECT_NEAR(m->normals[0].z, 0.0f, 1e-5f);
}

TEST(Materials, OwnCopyLeavesTheSharedOneAlone) {
    assets::setRoot(GAME_ASSET_DIR);
    World world;
    SceneObject* a = world.createObject("A");
    SceneObject* b = world.createObject("B");
    auto* ra = a->addComponent<MeshRenderer>();
    auto* rb = b->addComponent<MeshRenderer>();
    ASSERT_TRUE(ra->sharedMaterial());
    EXPECT_EQ(ra->sharedMaterial(), rb->sharedMaterial());
    ra->material().setColor("_Color", Vec4(1, 0, 0, 1));
    EXPECT_NE(ra->sharedMaterial(), rb->sharedMaterial());
    EXPECT_EQ(rb->sharedMaterial()->getColor("_Color"), Vec4(1.0f));
    EXPECT_EQ(ra->sharedMaterial()->getColor("_Color"), Vec4(1, 0, 0, 1));
    // Reads of a missing property or of another kind give the fallback.
    Material m;
    m.setFloat("_Cutoff", 0.5f);
    EXPECT_EQ(m.getInt("_Cutoff", 3), 3);
    EXPECT_FLOAT_EQ(m.getFloat("_Cutoff"), 0.5f);
    EXPECT_FLOAT_EQ(m.getFloat("_Missing", 2.0f), 2.0f);
}

TEST(Textures, MissingOrBrokenFilesAreNamed) {
    assets::setRoot(GAME_ASSET_DIR);
    std::string error;
    EXPECT_FALSE(Texture2D::load("textures/none.png", error));
    EXPECT_NE(error.find("textures/none.png"), std::string::npos) << error;
    const std::uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(Texture2D::decode(junk, sizeof junk, error));
    EXPECT_NE(error.find("not a readable image"), std::string::npos) << error;
    Texture2D t(4, 2, Vec4(0, 0, 1, 1));
    t.setPixel(3, 1, Vec4(1, 0, 0, 1));
    EXPECT_EQ(t.pixel(3, 1), Vec4(1, 0, 0, 1));
    EXPECT_EQ(t.pixel(0, 0), Vec4(0, 0, 1, 1));
    EXPECT_EQ(t.pixel(9, 9), Vec4(0.0f));  // outside: nothing, no crash
}

TEST(Textures, AFieldByPathReadsThroughTheOneCache) {
    assets::setRoot(GAME_ASSET_DIR);
    std::string error;
    AssetRef<Texture2D> picture{"textures/ui/bar_frame.png"};
    const TexturePtr t = picture.get(error);
    ASSERT_NE(t, nullptr) << error;
    EXPECT_EQ(t, textures::byPath("textures/ui/bar_frame.png"));
    AssetRef<Texture2D> missing{"textures/none-at-all.png"};
    EXPECT_EQ(missing.get(error), nullptr);
    EXPECT_NE(error.find("textures/none-at-all.png"), std::string::npos) << error;
}

TEST(AssetFields, MeshesByPrimitiveNameAndMaterialsByShaderPath) {
    assets::setRoot(GAME_ASSET_DIR);
    std::string error;
    AssetRef<Mesh> box{"Box"};
    ASSERT_NE(box.get(error), nullptr) << error;
    EXPECT_EQ(box.get(error)->vertexCount(), primitives::byName("Box")->vertexCount());
    AssetRef<Mesh> odd{"Teapot"};
    EXPECT_EQ(odd.get(error), nullptr);
    EXPECT_NE(error.find("\"Teapot\" is none of the primitives"), std::string::npos) << error;
    AssetRef<Material> lit{"shaders/lit.glsl"}, again{"shaders/lit.glsl"};
    ASSERT_NE(lit.get(error), nullptr) << error;
    EXPECT_EQ(lit.get(error), again.get(error));  // the one shared default
    error.clear();
    AssetRef<Material> none{"shaders/none.glsl"};
    EXPECT_EQ(none.get(error), nullptr);
    EXPECT_NE(error.find("none.glsl"), std::string::npos) << error;
}

TEST(FontAtlas, BakesTheGlyphsOfEveryLanguage) {
    std::string tried;
    const std::string path = FontAtlas::findCjkFont("", tried);
    ASSERT_FALSE(path.empty()) << "no CJK font installed; looked at " << tried;
    FontAtlas atlas(1024);
    std::string error;
    ASSERT_TRUE(atlas.load(path, error)) << error;
    // Simplified and traditional Chinese, English, Japanese and Korean.
    for (const char* text : {"开始游戏", "開始遊戲", "Start", "ゲーム開始", "게임 시작"}) {
        auto glyphs = atlas.layout(text, Vec2(0), Vec2(400, 100), 32, HAlign::Left, VAlign::Top);
        EXPECT_GE(glyphs.size(), 4u) << text;
        for (const PlacedGlyph& g : glyphs) {
            EXPECT_GT(g.max.x - g.min.x, 2.0f) << text;
            EXPECT_GT(g.uvMax.x, g.uvMin.x) << text;
        }
    }
    // Every baked glyph has coverage in the atlas.
    const Glyph* g = atlas.glyph(U'游', 32);
    ASSERT_TRUE(g);
    const auto& px = atlas.texture()->pixels();
    const int n = atlas.size();
    ASSERT_EQ(atlas.texture()->width(), n);
    int covered = 0;
    for (int y = int(g->uvMin.y * n); y < int(g->uvMax.y * n); ++y)
        for (int x = int(g->uvMin.x * n); x < int(g->uvMax.x * n); ++x) covered += px[(size_t(y) * n + x) * 4 + 3] > 128;
    EXPECT_GT(covered, 40);
}

// The atlas starts small and doubles when full: the glyphs baked before keep their pictures at
// their new places, and texts laid across a growth are laid again with every glyph where it is.
TEST(FontAtlas, GrowsWhenFullAndKeepsItsGlyphs) {
    std::string tried;
    const std::string path = FontAtlas::findCjkFont("", tried);
    ASSERT_FALSE(path.empty()) << "no CJK font installed; looked at " << tried;
    FontAtlas atlas(256, 64);
    std::string error;
    ASSERT_TRUE(atlas.load(path, error)) << error;
    EXPECT_EQ(atlas.size(), 64);
    EXPECT_EQ(atlas.texture()->width(), 64);
    auto coverage = [&](const Glyph& g) {
        const int n = atlas.size();
        const auto& px = atlas.texture()->pixels();
        std::vector<std::uint8_t> a;
        for (int y = int(std::lround(g.uvMin.y * n)); y < int(std::lround(g.uvMax.y * n)); ++y)
            for (int x = int(std::lround(g.uvMin.x * n)); x < int(std::lround(g.uvMax.x * n)); ++x)
                a.push_back(px[(size_t(y) * n + x) * 4 + 3]);
        return a;
    };
    const Glyph* first = atlas.glyph(U'游', 24);
    ASSERT_TRUE(first);
    const std::vector<std::uint8_t> before = coverage(*first);
    ASSERT_GT(before.size(), 100u);
    const std::uint64_t generation = atlas.generation();
    for (char32_t c = U'一'; atlas.size() < 256 && c < U'一' + 1000; ++c) atlas.glyph(c, 24);
    EXPECT_EQ(atlas.texture()->width(), 256);
    EXPECT_GT(atlas.generation(), generation);
    const Glyph* again = atlas.glyph(U'游', 24);
    ASSERT_TRUE(again);
    EXPECT_EQ(coverage(*again), before);
    // The corner the plain quads sample stays opaque.
    EXPECT_EQ(atlas.texture()->pixels()[3], 255);

    // A list whose text grows the atlas as it is laid: laid again, it comes out the same.
    FontAtlas fresh(256, 64);
    ASSERT_TRUE(fresh.load(path, error)) << error;
    WidgetList list;
    WidgetDraw d;
    d.kind = WidgetDraw::Kind::Text;
    d.rect = ScreenRect{0, 0, 2000, 400};
    d.text = "游戏开始选择关卡设置商店排行榜退出继续暂停";
    d.pixelFontSize = 24;
    list.items.push_back(d);
    WidgetGeometry laid, again2;
    laid.layout(list, fresh);
    EXPECT_GT(fresh.size(), 64);
    again2.layout(list, fresh);
    EXPECT_EQ(laid.vertices, again2.vertices);
}

TEST(FontAtlas, WrapsAndAlignsInItsRectangle) {
    std::string tried;
    const std::string path = FontAtlas::findCjkFont("", tried);
    ASSERT_FALSE(path.empty());
    FontAtlas atlas(1024);
    std::string error;
    ASSERT_TRUE(atlas.load(path, error)) << error;
    // Counts lines by dividing each glyph's bottom edge by the line height and rounding down.
    // Bottoms differ slightly within a line, and the rounding puts them in one bucket, so the
    // set's size is the number of lines.
    auto lines = [&](const std::string& s, float width) {
        auto gl = atlas.layout(s, Vec2(0), Vec2(width, 500), 20, HAlign::Left, VAlign::Top);
        std::set<float> ys;
        for (auto& g : gl) ys.insert(std::floor(g.max.y / atlas.lineHeight(20)));
        return ys.size();
    };
    EXPECT_EQ(lines("one two three", 1000), 1u);
    EXPECT_EQ(lines("one two three", 60), 3u);         // breaks between words
    // At size 20 a width of 60 holds three of these characters, so ten of them need 3 + 3 + 3 + 1,
    // four lines.
    EXPECT_EQ(lines("一二三四五六七八九十", 60), 4u);  // CJK breaks anywhere
    auto right = atlas.layout("A", Vec2(0), Vec2(300, 40), 20, HAlign::Right, VAlign::Top);
    ASSERT_EQ(right.size(), 1u);
    // The glyph must start within 30 units of the right edge at 300; aligned left it would start
    // near 0.
    EXPECT_GT(right[0].min.x, 270.0f);
    // A font file that is not there is an error naming it, never a crash.
    FontAtlas none;
    EXPECT_FALSE(none.load("/nonexistent/font.ttf", error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    // After a failed load the atlas can still be asked for a layout and gives an empty one.
    EXPECT_TRUE(none.layout("text", Vec2(0), Vec2(100), 20, HAlign::Left, VAlign::Top).empty());
}

TEST(EffectShaders, AFragmentStageAloneTakesTheSharedPreamble) {
    assets::setRoot(GAME_ASSET_DIR);
    std::string error;
    ShaderPtr tint = Shader::load("shaders/effect_tint.glsl", error);
    ASSERT_TRUE(tint) << error;
    const std::string vertex = tint->stageSource(GlslTarget::Gl33Core, ShaderStage::Vertex);
    const std::string fragment = tint->stageSource(GlslTarget::Gles30, ShaderStage::Fragment);
    EXPECT_NE(vertex.find("gl_VertexID"), std::string::npos);  // the preamble's triangle
    EXPECT_NE(fragment.find("out vec4 fragColor;"), std::string::npos);
    EXPECT_NE(fragment.find("fragColor = c * _Color;"), std::string::npos);
    // Its own text sits under the fragment stage alone, numbered as in its file.
    EXPECT_LT(fragment.find("#ifdef FRAGMENT\n#line 5\n"), fragment.find("uniform float _Invert;"));
    EXPECT_EQ(fragment.find("#include"), std::string::npos);
}

TEST(EffectValues, AScenesValuesReachTheMaterialAndBadOnesAreNamed) {
    assets::setRoot(GAME_ASSET_DIR);
    World world;
    SceneObject* o = world.createObject("Camera");
    auto* e = o->addComponent<ImageEffect>();
    e->shader = "shaders/effect_tint.glsl";
    e->values = {{"_Invert", {1.0f}}, {"_Color", {1.0f, 0.5f, 0.25f}}, {"_Broken", {}}, {"", {1.0f}}};
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    e->onCreate();
    log().removeSink(capture);
    ASSERT_TRUE(e->material());
    const auto& props = e->material()->properties();
    EXPECT_FLOAT_EQ(std::get<float>(props.at("_Invert")), 1.0f);
    const Vec4 colour = std::get<Vec4>(props.at("_Color"));
    EXPECT_FLOAT_EQ(colour.y, 0.5f);
    EXPECT_FLOAT_EQ(colour.w, 0.0f);
    EXPECT_FALSE(props.count("_Broken"));
    EXPECT_TRUE(capture->containsSince(0, "\"/Camera\" ("));  // the object, the component, the field
    EXPECT_TRUE(capture->containsSince(0, "field \"values\" entry 2: needs a name and one to four numbers"));
    EXPECT_TRUE(capture->containsSince(0, "field \"values\" entry 3"));
    world.destroyNow(o);
}
