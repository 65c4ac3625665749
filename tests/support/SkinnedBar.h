#pragma once
// A small skinned figure for render tests: a square bar two units tall on two bones, "Bip001" at
// its foot and "Upper" one unit up. The lower half follows the root, the upper half the upper
// bone, with the ring at the joint shared half and half. `bend(deg)` turns the upper bone about Z.
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "core/SceneObject.h"
#include "core/World.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/SkinnedMesh.h"

namespace testfigures {

inline eng::MeshPtr skinnedBarMesh(float halfWidth = 0.2f, int rings = 9) {
    using namespace eng;
    auto m = std::make_shared<Mesh>();
    m->name = "SkinnedBar";
    const Vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int r = 0; r < rings; ++r) {
        const float y = 2.0f * float(r) / float(rings - 1);
        for (const Vec2& c : corners) {
            m->positions.push_back(Vec3(c.x * halfWidth, y, c.y * halfWidth));
            BoneWeight w;
            const float up = y < 0.999f ? 0.0f : y > 1.001f ? 1.0f : 0.5f;
            w.bone = {0, 1, 0, 0};
            w.weight = {1.0f - up, up, 0, 0};
            m->boneWeights.push_back(w);
        }
    }
    auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        m->indices.insert(m->indices.end(), {a, c, b, a, d, c});  // clockwise seen from outside
    };
    for (int r = 0; r + 1 < rings; ++r)
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t a = std::uint32_t(r * 4) + k, b = std::uint32_t(r * 4) + (k + 1) % 4;
            quad(a, a + 4, b + 4, b);
        }
    const std::uint32_t top = std::uint32_t((rings - 1) * 4);
    quad(0, 3, 2, 1);
    quad(top, top + 1, top + 2, top + 3);
    // Bind poses: the bones' rest world matrices inverted.
    m->bindPoses = {Mat4(1.0f), glm::translate(Mat4(1.0f), Vec3(0, -1, 0))};
    m->recalculateNormals();
    m->ensureSubMesh();
    return m;
}

struct SkinnedBar {
    eng::SceneObject* root = nullptr;
    eng::SceneObject* upper = nullptr;
    eng::SkinnedMesh* skin = nullptr;
    SkinnedBar(eng::World& world, eng::Vec3 at, eng::MaterialPtr material, eng::MeshPtr mesh = skinnedBarMesh()) {
        using namespace eng;
        SceneObject* figure = world.createObject("Bar");
        root = world.createObject("Bip001", figure);
        root->setPosition(at);
        upper = world.createObject("Upper", root);
        upper->setLocalPosition(Vec3(0, 1, 0));
        skin = figure->addComponent<SkinnedMesh>();
        skin->mesh = std::move(mesh);
        skin->materials = {std::move(material)};
        skin->bones = {root, upper};
        skin->rootBone = root;
    }
    void bend(float degrees) { upper->setLocalRotation(eng::angleAxis(degrees, eng::Vec3(0, 0, 1))); }
};

}  // namespace testfigures
