#pragma once
// Geometry built at run time: copies of a template laid out on the ground (grid), and a mesh
// reshaped by a profile curve (VertexShape).
//
//   Garden { grid { pr: "templates/Lantern.json", heng: 4, zong: 3, waijing: 2 } }
//   Vase   { MeshHolder "Capsule", MeshRenderer, VertexShape { animationCurve: [[0, 0.4, 0, 0], [1, 1, 0, 0]] } }
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/FieldTypes.h"
#include "core/Math.h"
#include "render/MeshRenderer.h"
#include "scene/SceneManager.h"

/// Lays out copies of the template `pr` as children of its object: the hexagon-style tiling
/// (liubian, two lattices of heng x zong) each time it is switched on, and the staggered grid
/// (shengcheng) when asked; switching it off destroys every copy. Spawn positions are world
/// positions, wherever the grid object stands (its copies keep them as its children, so a grid
/// moved later carries them along). A grid of no columns or rows,
/// or a template that cannot be made, lays out nothing and says so once.
class grid : public eng::Component {
public:
    std::int32_t shuliang = 100;
    eng::AssetRef<eng::SceneTemplate> pr;
    std::vector<eng::Ref<eng::SceneObject>> sss;  // every copy, in spawn order
    std::int32_t heng = 10;    // columns
    std::int32_t zong = 10;    // rows
    std::int32_t disten = 10;  // row spacing of shengcheng, and its column step's factor
    float henx = 4.0f;         // column step of shengcheng = henx * disten
    float zongx = 0.5f;
    float hengxiang = 1.0f;    // x of even rows from row 2 on
    float xxxxxxx = 10.0f;
    float yyyyyyy = 5.0f;
    float disten1 = 5.0f;
    eng::Vec2 offest{2.5f, 2.5f};
    float waijing = 5.0f;      // outer radius of a hexagon cell

    void onEnabled() override;
    void onDisabled() override;
    void shengcheng();
    void liubian();

    eng::Vec3 spawnPosition() const { return v; }
    float innerRadius() const { return neijing; }

    static void bind(eng::ClassBuilder<grid>& c);

private:
    bool sizeOk();
    void spawn();
    eng::Vec3 v{0.0f};
    float neijing = 0.0f;
    bool reported_ = false;
};

/// Reshapes its mesh holder's own mesh by a profile: each vertex is scaled towards or away from
/// the vertical axis by the curve's value at its relative height, and heights are stretched by
/// `height`. The unshaped vertices are read once at start; the shape is written back after
/// every frame's updates (and by the "Change" button), from the unshaped ones each time, so the
/// renderer uploads the new vertices in the same frame. A curve with no keys or keys out of
/// order, or a mesh of one height, is said once and the mesh keeps its shape.
class VertexShape : public eng::Component {
public:
    enum class Cood { X = 0, Y = 1, Z = 2 };

    eng::Ref<eng::MeshHolder> meshFilter;
    eng::Curve animationCurve{{{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}}};
    Cood cood = Cood::Y;
    float height = 1.0f;

    void onStart() override;
    void onLateFrame() override;
    void onGuiPass() override;
    /// Reapplies the shape.
    void Change();

    float lowest() const { return min; }
    float highest() const { return max; }
    const eng::MeshPtr& mesh() const { return mesh_; }

    static void bind(eng::ClassBuilder<VertexShape>& c);

private:
    float max = -3.4028235e38f;
    float min = 3.4028235e38f;
    float length = 0.0f;
    std::vector<eng::Vec3> vertexs;
    std::vector<eng::Vec3> vertexs2;
    eng::MeshPtr mesh_;  // the holder's own copy
    bool reported_ = false;
};
