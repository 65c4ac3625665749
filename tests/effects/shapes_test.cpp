// Grid layouts and the reshaped mesh: the staggered grid's rows, the hexagon tiling's lattices,
// switching the grid off and on, sizes that lay out nothing, and the profile curve's shapes.
#include "effects_fixture.h"

#include "effects/Shapes.h"
#include "render/MeshRenderer.h"
#include "screen/Gui.h"

#include <cmath>

using eng::Vec3;

namespace {

struct ShapesTest : EffectsFixture {
    // Switching the object on lays out the copies at once from whatever the fields hold. The
    // object is therefore off while the component is added and filled in, and setActive comes
    // last. With `on` false the grid comes back filled in but with no copies.
    grid* makeGrid(int heng = 10, int zong = 10, bool on = true) {
        eng::SceneObject* o = object("Garden");
        o->setActive(false);
        auto* g = o->addComponent<grid>();
        g->pr.path = "templates/Lantern.json";
        g->heng = heng;
        g->zong = zong;
        o->setActive(on);
        return g;
    }
    // World position, not local, of copy i. The index must be below the number of copies, which is
    // why the tests assert the count before calling this.
    static Vec3 at(const grid* g, size_t i) { return g->sss[i]->position(); }
};

TEST_F(ShapesTest, TheDefaultsAreAsTheLayoutNeedsThem) {
    // Built outside any world, so nothing switches it on and the values are those of a grid that
    // has laid out nothing. The inner radius is still 0 and offest.y still 2.5; the tiling changes
    // both.
    grid g;
    EXPECT_EQ(g.shuliang, 100);
    EXPECT_EQ(g.heng, 10);
    EXPECT_EQ(g.zong, 10);
    EXPECT_EQ(g.disten, 10);
    EXPECT_FLOAT_EQ(g.henx, 4.0f);
    EXPECT_FLOAT_EQ(g.zongx, 0.5f);
    EXPECT_FLOAT_EQ(g.hengxiang, 1.0f);
    EXPECT_FLOAT_EQ(g.xxxxxxx, 10.0f);
    EXPECT_FLOAT_EQ(g.yyyyyyy, 5.0f);
    EXPECT_FLOAT_EQ(g.disten1, 5.0f);
    EXPECT_EQ(g.offest, eng::Vec2(2.5f, 2.5f));
    EXPECT_FLOAT_EQ(g.waijing, 5.0f);
    EXPECT_FLOAT_EQ(g.innerRadius(), 0.0f);
    EXPECT_EQ(g.spawnPosition(), Vec3(0.0f));
    EXPECT_TRUE(g.sss.empty());
}

TEST_F(ShapesTest, SwitchingOnLaysTwoHexagonLatticesOfTwoHundredCopies) {
    grid* g = makeGrid();
    ASSERT_EQ(g->sss.size(), 200u);
    // The inner radius is the outer one times sqrt(3)/2: 5 x 0.8660254 = 4.330127.
    EXPECT_NEAR(g->innerRadius(), 4.330127f, 1e-5f);
    EXPECT_EQ(at(g, 0), Vec3(0, 0, 0));
    EXPECT_EQ(at(g, 9).x, 90.0f);
    // Copies are stored row by row, so index 10 opens row 1. The row step is 1.5 inner radii,
    // 6.495191, which puts row 9 at 58.45671.
    EXPECT_NEAR(at(g, 10).z, 6.495191f, 1e-4f);
    EXPECT_NEAR(at(g, 99).z, 58.45671f, 1e-3f);
    // The second lattice follows the first in the list, shifted by 5 in x and by 0.7 inner radii,
    // 3.031089, in z.
    EXPECT_EQ(at(g, 100).x, 5.0f);
    EXPECT_NEAR(at(g, 100).z, 3.031089f, 1e-4f);
    EXPECT_EQ(at(g, 109).x, 95.0f);
    EXPECT_NEAR(g->offest.y, 0.7f * 4.330127f, 1e-5f);
    for (const auto& c : g->sss) EXPECT_EQ(c->parent(), g->object());
}

TEST_F(ShapesTest, TheStaggeredGridStartsRowsAtZeroOrTheOffset) {
    grid* g = makeGrid(10, 10, false);  // switched off: no tiling, the spawn position at the origin
    g->shengcheng();
    ASSERT_EQ(g->sss.size(), 100u);
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(at(g, size_t(c)), Vec3(40.0f * float(c), 0, 0));        // row 0
        EXPECT_EQ(at(g, size_t(10 + c)), Vec3(40.0f * float(c), 0, 10));  // row 1: x from 0
        EXPECT_EQ(at(g, size_t(20 + c)), Vec3(1.0f + 40.0f * float(c), 0, 20));  // row 2: from 1
    }
    // Ten rows of 10 leave z at 100, one step past the last row at 90.
    EXPECT_EQ(g->spawnPosition(), Vec3(1, 0, 100));  // not reset at the end (row 10 is even)
}

TEST_F(ShapesTest, CopiesStandAtTheLayoutsWorldPositionsWhereverTheGridStands) {
    struct Case {
        const char* what;
        Vec3 position, euler, scale;
        bool underParent;
    } cases[] = {
        {"at the origin", Vec3(0), Vec3(0), Vec3(1), false},
        {"moved", Vec3(4, 0, -12), Vec3(0), Vec3(1), false},
        {"moved, turned and scaled", Vec3(-7, 2, 5), Vec3(0, 90, 0), Vec3(2), false},
        {"under a moved parent", Vec3(3, 0, 3), Vec3(0, 45, 0), Vec3(1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::SceneObject* o = object("Garden");
        o->setActive(false);
        if (c.underParent) {
            eng::SceneObject* p = object("Park");
            p->setPosition(Vec3(10, 0, 10));
            // The local placement is set after the parent, so it holds whatever setParent does to
            // the transform.
            o->setParent(p, false);
        }
        o->setLocalPosition(c.position);
        o->setLocalRotation(eng::fromEuler(c.euler));
        o->setLocalScale(c.scale);
        auto* g = o->addComponent<grid>();
        g->pr.path = "templates/Lantern.json";
        g->heng = 2;
        g->zong = 2;
        o->setActive(true);  // the hexagon tiling
        // Two lattices of 2 x 2. Copies 0 to 3 are the first and 4 to 7 the second, so copy 7
        // stands at (5 + 10, 0, 3.031089 + 6.495191).
        ASSERT_EQ(g->sss.size(), 8u);
        // The expected places are the same for each case, although the copies are children of an
        // object that may be moved, turned or scaled. Going through those transforms rounds, hence
        // a distance instead of equality.
        EXPECT_LT(glm::distance(at(g, 0), Vec3(0, 0, 0)), 1e-4f);
        EXPECT_LT(glm::distance(at(g, 1), Vec3(10, 0, 0)), 1e-4f);
        EXPECT_LT(glm::distance(at(g, 2), Vec3(0, 0, 6.495191f)), 1e-4f);
        EXPECT_LT(glm::distance(at(g, 4), Vec3(5, 0, 3.031089f)), 1e-4f);
        EXPECT_LT(glm::distance(at(g, 7), Vec3(15, 0, 9.526280f)), 1e-3f);
        // The staggered grid goes on from the running position, where the tiling's last copy
        // stands: row 0 from there, row 1 from x 0 at z 10.
        g->shengcheng();
        // The staggered grid appends its 2 x 2 copies to the 8 already listed and does not replace
        // them.
        ASSERT_EQ(g->sss.size(), 12u);
        EXPECT_LT(glm::distance(at(g, 8), Vec3(15, 0, 9.526280f)), 1e-3f);
        EXPECT_LT(glm::distance(at(g, 9), Vec3(55, 0, 9.526280f)), 1e-3f);
        EXPECT_LT(glm::distance(at(g, 10), Vec3(0, 0, 10)), 1e-4f);
        EXPECT_LT(glm::distance(at(g, 11), Vec3(40, 0, 10)), 1e-4f);
        for (const auto& copy : g->sss) EXPECT_EQ(copy->parent(), o);
        world->destroyNow(c.underParent ? o->parent() : o);
        frames(1);
    }
}

TEST_F(ShapesTest, OffAndOnTwiceLeavesOneTiling) {
    grid* g = makeGrid();
    for (int i = 0; i < 2; ++i) {
        g->object()->setActive(false);
        // Switching off empties the list and puts the running position back at the origin straight
        // away, before the old copies themselves are gone.
        EXPECT_TRUE(g->sss.empty());
        EXPECT_EQ(g->spawnPosition(), Vec3(0.0f));
        g->object()->setActive(true);
        frames(1);  // the old copies go at the end of the frame
    }
    EXPECT_EQ(g->sss.size(), 200u);
    // Counting children catches copies that left the list but were not destroyed: with none
    // removed there would be 600 after two rounds.
    EXPECT_EQ(g->object()->childCount(), 200u);
}

TEST_F(ShapesTest, NoColumnsOrRowsLayOutNothingAndSaySoOnce) {
    struct Case {
        int heng, zong;
    } cases[] = {{0, 10}, {10, 0}, {-3, 4}, {2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heng << " x " << c.zong);
        capture->clear();
        // Switching on is the first attempt to lay out and the two direct calls below are the
        // second and third, yet one log line is expected from all of them.
        grid* g = makeGrid(c.heng, c.zong);
        g->shengcheng();
        g->liubian();
        EXPECT_TRUE(g->sss.empty());
        EXPECT_EQ(logged("lays out nothing"), 1);
        world->destroyNow(g->object());
    }
    // A template that cannot be made: said once, nothing laid out.
    capture->clear();
    eng::SceneObject* o = object("Nowhere");
    o->setActive(false);
    auto* g = o->addComponent<grid>();
    g->pr.path = "templates/NoSuch.json";
    o->setActive(true);
    EXPECT_TRUE(g->sss.empty());
    EXPECT_EQ(logged("no copy of \"templates/NoSuch.json\""), 1);
}

// A key's first number is its place along the profile, from 0 at the lowest vertex to 1 at the
// highest, and its second is the factor for the width there. Places must increase from key to key.
struct ShapeCase {
    const char* what;
    std::vector<eng::CurveKey> keys;
    float height;
};

struct VertexShapeTest : EffectsFixture {
    // The curve and height are filled in after the component is added, so a caller has to run a
    // frame before it looks at the shaped mesh.
    VertexShape* shaped(const ShapeCase& c) {
        eng::SceneObject* o = object(c.what);
        o->addComponent<eng::MeshHolder>()->setMesh(eng::primitives::capsule());
        o->addComponent<eng::MeshRenderer>();
        auto* v = o->addComponent<VertexShape>();
        v->animationCurve.keys = c.keys;
        v->height = c.height;
        return v;
    }
};

TEST_F(VertexShapeTest, TheProfileScalesByRelativeHeightAndStretchesHeightsFromTheUnshapedMesh) {
    const eng::MeshPtr original = eng::primitives::capsule();
    const ShapeCase one{"flat one", {{0, 1, 0, 0}}, 1.0f};
    const ShapeCase cone{"zero to one", {{0, 0, 1, 1}, {1, 1, 1, 1}}, 1.0f};
    const ShapeCase tall{"twice as tall", {{0, 1, 0, 0}}, 2.0f};
    for (const ShapeCase* c : {&one, &cone, &tall}) {
        SCOPED_TRACE(c->what);
        VertexShape* v = shaped(*c);
        frames(3);  // reapplied each frame, always from the unshaped vertices
        ASSERT_TRUE(v->mesh());
        // These limits belong to the unshaped mesh. They stay at -1 and 1 even in the tall case,
        // where the shaped top is at 3.
        EXPECT_FLOAT_EQ(v->lowest(), -1.0f);
        EXPECT_FLOAT_EQ(v->highest(), 1.0f);
        const std::vector<Vec3>& now = v->mesh()->positions;
        ASSERT_EQ(now.size(), original->positions.size());
        for (size_t k = 0; k < now.size(); ++k) {
            const Vec3 p = original->positions[k];
            if (c == &one) {
                EXPECT_EQ(now[k], p);
            }
            // The lowest vertices have relative height 0, where this curve is 0, so their x and z
            // shrink to nothing.
            if (c == &cone && p.y == -1.0f) {
                EXPECT_EQ(Vec3(now[k].x, 0, now[k].z), Vec3(0.0f));  // on the axis
            }
            // The base stays at 2 x -1 + 1 = -1 and the top goes to 2 x 1 + 1 = 3. Shaping the
            // previous frame's result again would push the top on to 7 in the second frame.
            if (c == &tall) {
                EXPECT_FLOAT_EQ(now[k].y, 2.0f * p.y + 1.0f);  // 2y + max
            }
        }
    }
}

TEST_F(VertexShapeTest, AnUnusableCurveOrAFlatMeshIsSaidOnceAndTheMeshKeepsItsShape) {
    struct Case {
        const char* what;
        std::vector<eng::CurveKey> keys;
        const char* message;
    } cases[] = {
        {"no keys", {}, "a curve needs at least one key"},
        {"keys out of order", {{0.5f, 1, 0, 0}, {0.2f, 0, 0, 0}}, "does not come after key 0"},
    };
    const eng::MeshPtr original = eng::primitives::capsule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture->clear();
        VertexShape* v = shaped({c.what, c.keys, 1.0f});
        frames(3);
        // One more attempt on top of the three frames, which must neither change the mesh nor
        // repeat the message.
        v->Change();
        EXPECT_EQ(v->mesh()->positions, original->positions);
        EXPECT_EQ(logged(c.message), 1);
    }
    capture->clear();
    eng::SceneObject* o = object("Flat");
    o->addComponent<eng::MeshHolder>()->setMesh(eng::primitives::quad());
    o->setLocalEuler(Vec3(90, 0, 0));
    auto* flat = o->addComponent<VertexShape>();
    flat->animationCurve.keys = {{0, 0, 0, 0}};
    eng::MeshPtr plane = eng::primitives::plane();
    // The mesh is swapped before the first frame runs, so the component works on the plane, whose
    // vertices share one height.
    o->getComponent<eng::MeshHolder>()->setMesh(plane);
    frames(2);
    EXPECT_EQ(logged("one height only"), 1);
    // With highest equal to lowest, a relative height would be 0 / 0, and the resulting NaN would
    // spread into the positions.
    for (const Vec3& p : flat->mesh()->positions) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(VertexShapeTest, TheChangeButtonSitsAtFiftyFiftyAndTheOriginalMeshIsNotTouched) {
    const eng::MeshPtr shared = eng::primitives::capsule();
    // A copy of the values, not a reference, so that a change made in place to the shared mesh
    // would show up below.
    const std::vector<Vec3> before = shared->positions;
    eng::SceneObject* o = object("Vase");
    o->addComponent<eng::MeshHolder>()->setMesh(shared);
    auto* v = o->addComponent<VertexShape>();
    // The factor of 0.3 at the bottom guarantees a visible change; with a flat curve of 1 the
    // shaped mesh would equal the original and the inequality below would fail.
    v->animationCurve.keys = {{0, 0.3f, 0, 0}, {1, 1, 0, 0}};
    frames(2);
    EXPECT_EQ(shared->positions, before);  // the holder got its own copy
    EXPECT_NE(v->mesh()->positions, before);
    // Without this flag the test would pass when no button is drawn at all, since the loop would
    // then check nothing.
    bool found = false;
    for (const eng::gui::Call& c : eng::gui::calls())
        if (c.kind == eng::gui::CallKind::Button && c.text == "Change") {
            found = true;
            EXPECT_EQ(c.rect.x, 50.0f);
            EXPECT_EQ(c.rect.y, 50.0f);
            EXPECT_EQ(c.rect.width, 100.0f);
            EXPECT_EQ(c.rect.height, 50.0f);
        }
    EXPECT_TRUE(found);
}

}  // namespace
