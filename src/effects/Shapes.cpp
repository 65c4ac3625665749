/*
 * Builds geometry at run time in two unrelated components. grid moves its spawn position v through
 * a layout and calls spawn() at each stop, collecting the copies in sss so that onDisabled can
 * destroy them. VertexShape copies its holder's mesh at start, keeps the unshaped vertices in
 * vertexs, and has Change() work the shaped ones out into vertexs2 and write them to the mesh when
 * they differ.
 */
#include "effects/Shapes.h"

#include <cmath>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "screen/Gui.h"

using eng::Vec3;

// --- grid ------------------------------------------------------------------------------------

bool grid::sizeOk() {
    if (heng > 0 && zong > 0) return true;
    // spawn() shares this flag, so whichever problem comes first is the only one logged for this
    // component.
    if (!reported_)
        eng::log().error("grid on \"" + object()->path() + "\": " + std::to_string(heng) + " columns by " +
                         std::to_string(zong) + " rows lays out nothing (both must be at least 1)");
    reported_ = true;
    return false;
}

// Takes its place from v, which the caller sets beforehand. A failed copy adds nothing to sss, and
// the caller's loop goes on to the next place.
void grid::spawn() {
    eng::SceneManager* scenes = world().module<eng::SceneManager>();
    std::string error;
    eng::SceneObject* copy = scenes ? scenes->instantiate(pr, nullptr, &error) : nullptr;
    if (!copy) {
        if (!reported_)
            eng::log().error("grid on \"" + object()->path() + "\": no copy of \"" + pr.path + "\"" +
                             (error.empty() ? std::string(scenes ? "" : " (no scene manager)") : ": " + error));
        reported_ = true;
        return;
    }
    // At the spawn position in the world, wherever the grid itself stands, with the template's
    // own rotation, under the grid keeping that place.
    copy->setPosition(v);
    copy->setParent(object(), true);
    sss.push_back(copy);
}

void grid::shengcheng() {
    if (!sizeOk()) return;
    // With henx 4 and disten 10 the columns stand 40 apart.
    const float step = henx * float(disten);
    for (int r = 0; r < zong; ++r) {
        for (int c = 0; c < heng; ++c) {
            spawn();
            v.x += step;
        }
        // Sets the start of the next row. With hengxiang 1 and disten 10, row 1 starts at x 0, z
        // 10 and row 2 at x 1, z 20.
        v.x = (r + 1) % 2 == 0 ? hengxiang : 0.0f;
        v.z = float(disten) * float(r + 1);
    }
}

void grid::liubian() {
    // The factor is half the square root of 3, the ratio of a regular hexagon's inner radius to
    // its outer one: a waijing of 2 gives about 1.732.
    neijing = waijing * 0.8660254f;
    if (!sizeOk()) return;
    const float r = waijing;
    for (int i = 0; i < zong; ++i)
        for (int j = 0; j < heng; ++j) {
            // For a waijing of 2, columns are 4 apart and rows about 2.598 apart.
            v = Vec3(2.0f * r * float(j), v.y, 1.5f * float(i) * neijing);
            spawn();
        }
    v = Vec3(0.0f);
    offest = eng::Vec2(r, 0.7f * neijing);
    for (int i = 0; i < zong; ++i)
        for (int j = 0; j < heng; ++j) {
            // The second lattice sits half a column across and 0.7 of the inner radius further
            // along z: about (2, 1.212) for a waijing of 2. Its copies follow the whole first
            // lattice in sss, making 2 * heng * zong when every spawn succeeds.
            v = Vec3(2.0f * r * float(j) + r, 0.0f, 1.5f * float(i) * neijing + 0.7f * neijing);
            spawn();
        }
}

void grid::onEnabled() { liubian(); }

void grid::onDisabled() {
    for (eng::Ref<eng::SceneObject>& c : sss)
        if (eng::SceneObject* o = c.get()) world().destroy(o);
    v = Vec3(0.0f);
    sss.clear();
}

void grid::bind(eng::ClassBuilder<grid>& c) {
    c.field("shuliang", &grid::shuliang);
    c.field("pr", &grid::pr);
    c.field("sss", &grid::sss);
    c.field("heng", &grid::heng);
    c.field("zong", &grid::zong);
    c.field("disten", &grid::disten);
    c.field("henx", &grid::henx);
    c.field("zongx", &grid::zongx);
    c.field("hengxiang", &grid::hengxiang);
    c.field("xxxxxxx", &grid::xxxxxxx);
    c.field("yyyyyyy", &grid::yyyyyyy);
    c.field("disten1", &grid::disten1);
    c.field("offest", &grid::offest);
    c.field("waijing", &grid::waijing);
    c.method("shengcheng", &grid::shengcheng);
    c.method("liubian", &grid::liubian);
}

// --- VertexShape -------------------------------------------------------------------------------

void VertexShape::onStart() {
    // A holder set in the field wins over the one on this object.
    eng::MeshHolder* holder = meshFilter ? meshFilter.get() : getComponent<eng::MeshHolder>();
    if (!holder || !holder->mesh()) {
        eng::log().error("VertexShape on \"" + object()->path() + "\": no mesh to reshape");
        reported_ = true;
        return;
    }
    // The holder's own copy, so that other holders of the same mesh keep theirs.
    mesh_ = std::make_shared<eng::Mesh>(*holder->mesh());
    mesh_->lods.clear();  // stand-ins would show the unshaped form
    holder->setMesh(mesh_);
    vertexs = mesh_->positions;
    // For another axis vertexs2 stays empty and length ends up negative. Change() therefore
    // refuses even if cood is switched to Y later, and never indexes the empty list.
    if (cood == Cood::Y)
        for (const Vec3& p : vertexs) {
            vertexs2.push_back(p);
            // The two bounds start at opposite float extremes, so the first vertex sets both.
            min = std::min(min, p.y);
            max = std::max(max, p.y);
        }
    length = max - min;
}

void VertexShape::onLateFrame() { Change(); }

void VertexShape::onGuiPass() {
    if (eng::gui::button({50, 50, 100, 50}, "Change")) Change();
}

void VertexShape::Change() {
    // Stays null when onStart found no mesh, which was logged there.
    if (!mesh_) return;
    const char* why = nullptr;
    std::string curve = eng::Curve::problemWith(animationCurve.keys);
    if (cood != Cood::Y) why = "only the Y axis reshapes anything";
    else if (!curve.empty()) why = "its curve is unusable";
    else if (!(length > 0.0f)) why = "the mesh has one height only (nothing to scale by)";
    if (why) {
        if (!reported_)
            eng::log().error("VertexShape on \"" + object()->path() + "\": " + why + (curve.empty() ? "" : " (" + curve + ")") +
                             "; the mesh keeps its shape");
        reported_ = true;
        return;
    }
    for (size_t k = 0; k < vertexs.size(); ++k) {
        const Vec3 p = vertexs[k];
        // The curve is read at 0 for the lowest vertex and at 1 for the highest.
        const float s = animationCurve.evaluate((p.y - min) / length);
        // The added term keeps the bottom in place for a mesh centred on y = 0: with heights from
        // -1 to 1 and height 2, the bottom stays at -1 and the top goes to 3.
        vertexs2[k] = Vec3(p.x * s, p.y * height + max * (height - 1.0f), p.z * s);
    }
    // Runs every frame, so an unchanged shape costs only this comparison, with no new normals and
    // no change mark.
    if (mesh_->positions != vertexs2) {
        mesh_->positions = vertexs2;
        if (!mesh_->normals.empty()) mesh_->recalculateNormals();
        mesh_->markChanged();
    }
}

void VertexShape::bind(eng::ClassBuilder<VertexShape>& c) {
    c.field("meshFilter", &VertexShape::meshFilter);
    c.field("animationCurve", &VertexShape::animationCurve);
    c.field("cood", &VertexShape::cood);
    c.field("height", &VertexShape::height);
    c.method("Change", &VertexShape::Change);
}
