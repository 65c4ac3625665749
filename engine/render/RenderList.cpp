// The render list, made without GL (RenderList.h).
// Sections: bounds and bone spheres kept per mesh version; the dispatcher; gathered once for all
// cameras (meshes, skinned meshes, the light, the shadow map); per camera (the view, culling and sorting,
// sprites, quads, effects); widgets (the finished widget draws and their geometry).

#include "render/RenderList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "render/Camera.h"
#include "render/ImageEffect.h"
#include "render/MeshRenderer.h"
#include "render/RenderScene.h"
#include "widgets/Canvas.h"
#include "widgets/WidgetsView.h"

namespace eng {

// The six planes of a view-projection's frustum (Gribb and Hartmann: each is a sum or difference
// of the matrix's last row and one of the others), normalised so that distances are in world
// units; a point is inside when it is on the positive side of all six.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        const Mat4 t = glm::transpose(m);  // rows of m as columns of t
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    bool sphereVisible(const Vec3& c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

const RenderListBuilder::Bounds* RenderListBuilder::bounds(const MeshPtr& m) {
    if (!m || m->positions.empty()) return nullptr;
    Bounds& b = bounds_[m.get()];
    if (b.owner.lock() != m) b = Bounds{m};  // an old mesh at the same address
    if (b.version == m->version()) return b.drawable ? &b : nullptr;
    b.version = m->version();
    if (std::string bad = m->validate(); !bad.empty()) {
        log().error("mesh \"" + m->name + "\" not drawn: " + bad);
        b.drawable = false;
        return nullptr;
    }
    b.drawable = true;
    b.center = (m->boundsMin() + m->boundsMax()) * 0.5f;
    b.halfExtent = (m->boundsMax() - m->boundsMin()) * 0.5f;
    b.radius = 0.0f;
    for (const Vec3& p : m->positions) b.radius = std::max(b.radius, glm::length(p - b.center));
    m->ensureSubMesh();
    return &b;
}

const BoneSpheres* RenderListBuilder::spheres(const MeshPtr& m) {
    Skin& s = skins_[m.get()];
    if (s.owner.lock() != m) s = Skin{m};
    if (s.version != m->version()) {
        s.version = m->version();
        s.spheres = BoneSpheres::of(*m);
        if (s.spheres.spheres.empty())
            log().error("skinned mesh \"" + m->name + "\" not drawn: it has no bone weights or bind poses");
    }
    return s.spheres.spheres.empty() ? nullptr : &s.spheres;
}

// --- the dispatcher -------------------------------------------------------------------------

void RenderListBuilder::build(const RenderScene& scene, int w, int h, RenderList& out) {
    out.clear();
    forgetGone(scene);
    gathered_.clear();
    gatherMeshes(scene);
    firstSkinned_ = gathered_.size();
    gatherSkinned(scene, out);
    pickLight(scene, out);
    planShadows(scene, w, h, out);
    quadsUsed_ = 0;
    for (Camera* cam : scene.camerasByDepth()) {
        CameraView& v = out.cameras.emplace_back();
        setUpView(*cam, w, h, v);
        const Frustum frustum(v.viewProj);
        // Pixels of screen height per unit of size at distance 1.
        const float pixelsPerUnit =
            float(h) / (2.0f * std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)) * 0.5f));
        cullMeshes(frustum, pixelsPerUnit, v);
        cullSkinned(frustum, pixelsPerUnit, v);
        gatherSprites(scene, v);
        gatherQuads(scene, *cam, v);
        collectEffects(*cam, w, h, v);
    }
}

void RenderListBuilder::forgetGone(const RenderScene& scene) {
    // Forget meshes that are gone, now and then, so the cache does not grow without bound.
    if (bounds_.size() > 4 * (scene.meshRenderers().size() + scene.skinnedMeshes().size() + 64))
        for (auto it = bounds_.begin(); it != bounds_.end();) it = it->second.owner.expired() ? bounds_.erase(it) : ++it;
    if (skins_.size() > 4 * (scene.skinnedMeshes().size() + 64))
        for (auto it = skins_.begin(); it != skins_.end();) it = it->second.owner.expired() ? skins_.erase(it) : ++it;
}

// --- gathered once for all cameras -----------------------------------------------------------

void RenderListBuilder::gatherMeshes(const RenderScene& scene) {
    // Every sub-mesh of every enabled mesh renderer.
    gathered_.reserve(scene.meshRenderers().size());
    for (MeshRenderer* r : scene.meshRenderers()) {
        MeshHolder* holder = r->getComponent<MeshHolder>();
        if (!holder || !holder->mesh()) continue;
        const Bounds* b = bounds(holder->mesh());
        if (!b) continue;
        const auto& mats = r->materials();
        if (mats.empty()) continue;
        const Mat4 model = r->object()->localToWorld();
        const float scale =
            std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        const Vec3 center = Vec3(model * Vec4(b->center, 1.0f));
        const float halfHeight = std::abs(model[0][1]) * b->halfExtent.x + std::abs(model[1][1]) * b->halfExtent.y +
                                 std::abs(model[2][1]) * b->halfExtent.z;
        for (size_t s = 0; s < holder->mesh()->subMeshes.size(); ++s) {
            const Material* mat = mats[std::min(s, mats.size() - 1)].get();
            if (!mat || !mat->shader()) continue;
            Gathered g;
            g.item.kind = DrawKind::Mesh;
            g.item.source = r;
            g.item.material = mat;
            g.item.shader = mat->shader().get();
            g.item.mesh = &holder->mesh();
            g.item.subMesh = int(s);
            g.item.model = model;
            g.center = center;
            g.radius = b->radius * scale;
            g.halfHeight = halfHeight;
            g.full = &holder->mesh();
            g.casts = r->castShadows && g.item.shader->castsShadow();
            gathered_.push_back(g);
        }
    }
}

void RenderListBuilder::gatherSkinned(const RenderScene& scene, RenderList& out) {
    // Their bones into the palette, their bounds from the posed bone spheres. Bone world matrices
    // are worked out once a frame per bone (parents first, kept), and the parts of one character
    // that share its bones and bind poses share one run of the palette.
    boneWorlds_.clear();
    palettes_.clear();
    auto worldOf = [this](auto& self, const SceneObject* o) -> Mat4 {
        if (auto it = boneWorlds_.find(o); it != boneWorlds_.end()) return it->second;
        const Mat4 local = glm::translate(Mat4(1.0f), o->localPosition()) * glm::mat4_cast(o->localRotation()) *
                           glm::scale(Mat4(1.0f), o->localScale());
        const Mat4 world = o->parent() ? self(self, o->parent()) * local : local;
        boneWorlds_.emplace(o, world);
        return world;
    };
    for (SkinnedMesh* sm : scene.skinnedMeshes()) {
        if (!sm->mesh || sm->materials.empty() || sm->bones.empty() || !bounds(sm->mesh)) continue;
        const BoneSpheres* sp = spheres(sm->mesh);
        if (!sp) continue;
        const std::vector<Mat4>& binds = sm->mesh->bindPoses;
        const size_t n = sm->bones.size();
        // A run already in the palette with the same bones and bind poses?
        std::uint32_t first = std::uint32_t(out.bones.size());
        bool shared = false;
        const SceneObject* lead = sm->bones[0].get();
        if (auto runs = palettes_.find(lead); runs != palettes_.end()) {
            for (const Palette& p : runs->second) {
                if (p.count != n || p.owner->bones.size() != n) continue;
                const std::vector<Mat4>& pb = p.owner->mesh->bindPoses;
                bool same = pb.size() == binds.size() &&
                            (pb.data() == binds.data() || std::memcmp(pb.data(), binds.data(), pb.size() * sizeof(Mat4)) == 0);
                for (size_t i = 0; same && i < n; ++i) same = p.owner->bones[i].get() == sm->bones[i].get();
                if (same) {
                    first = p.first;
                    shared = true;
                    break;
                }
            }
        }
        if (!shared) {
            out.bones.resize(out.bones.size() + n, Mat4(1.0f));
            for (size_t i = 0; i < n; ++i)
                if (const SceneObject* b = sm->bones[i].get())
                    out.bones[first + i] = worldOf(worldOf, b) * (i < binds.size() ? binds[i] : Mat4(1.0f));
            palettes_[lead].push_back({n, first, sm});
        }
        Vec3 lo, hi;
        boneScratch_.assign(out.bones.begin() + std::ptrdiff_t(first), out.bones.begin() + std::ptrdiff_t(first + n));
        if (!sp->posedBounds(boneScratch_, 0, lo, hi)) continue;
        const Vec3 center = (lo + hi) * 0.5f;
        const float radius = glm::length(hi - lo) * 0.5f;
        for (size_t s = 0; s < sm->mesh->subMeshes.size(); ++s) {
            const Material* mat = sm->materials[std::min(s, sm->materials.size() - 1)].get();
            if (!mat || !mat->shader()) continue;
            Gathered g;
            g.item.kind = DrawKind::Skinned;
            g.item.source = sm;
            g.item.material = mat;
            g.item.shader = mat->shader().get();
            g.item.mesh = &sm->mesh;
            g.item.subMesh = int(s);
            g.item.boneFirst = first;
            g.item.boneCount = std::uint32_t(n);
            g.center = center;
            g.radius = radius;
            g.halfHeight = (hi.y - lo.y) * 0.5f;
            g.full = &sm->mesh;
            g.casts = g.item.shader->castsShadow();
            gathered_.push_back(g);
        }
    }
}

namespace {
// A colour as written (sRGB) to the linear values the shaders light with (gamma 2, as theirs).
Vec3 linearOf(const Vec4& c) {
    const Vec3 v = glm::max(Vec3(c), Vec3(0.0f));
    return v * v;
}
}  // namespace

void RenderListBuilder::pickLight(const RenderScene& scene, RenderList& out) {
    out.light.direction = glm::normalize(Vec3(0.3f, -1.0f, 0.5f));
    if (Light* l = scene.light()) {
        SceneLight& s = out.light;
        s.direction = l->object()->forward();
        s.color = linearOf(l->color) * std::max(l->intensity, 0.0f);
        s.ambient = linearOf(l->ambient);
        s.groundAmbient = linearOf(l->groundAmbient);
        s.horizon = linearOf(l->horizonColor);
        s.zenith = linearOf(l->zenithColor);
        s.fogStart = std::max(l->fogStart, 0.0f);
        s.fogEnd = std::max(l->fogEnd, s.fogStart + 1e-3f);
        s.fogMax = std::clamp(l->fogMax, 0.0f, 1.0f);
        s.exposure = std::max(l->exposure, 0.0f);
    }
}

void RenderListBuilder::planShadows(const RenderScene& scene, int w, int h, RenderList& out) {
    // The map covers the sphere round the main camera's view from its near plane out to the
    // shadow distance (a sphere, so that turning the camera does not change the map's scale),
    // its centre moved in whole texels (so that walking does not make the edges crawl). It
    // reaches back towards the light beyond the sphere, for casters above the view.
    const Light* l = scene.light();
    Camera* cam = scene.mainCamera();
    ShadowView& sv = out.shadow;
    if (!l || !cam || !l->shadows || l->shadowStrength <= 0.0f) return;
    const float n = std::max(cam->nearClip, 1e-3f);
    const float f = std::clamp(l->shadowDistance, n + 0.1f, std::max(cam->farClip, n + 0.1f));
    const float tanY = std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)) * 0.5f);
    const float tanX = tanY * cam->aspectFor(w, h);
    const float k = tanX * tanX + tanY * tanY;  // a corner's squared distance from the axis, per depth
    // The centre along the view that is as far from the near corners as from the far ones.
    const float c = std::min((f + n) * (1.0f + k) * 0.5f, f);
    const float radius = std::sqrt((f - c) * (f - c) + f * f * k);
    const SceneObject* eye = cam->object();
    const Vec3 centre = eye->position() + eye->forward() * c;

    const Vec3 d = glm::normalize(out.light.direction);
    const Vec3 up = std::abs(d.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 view = glm::lookAtLH(Vec3(0.0f), d, up);
    sv.size = std::clamp(l->shadowResolution, 256, 4096);
    const float texel = 2.0f * radius / float(sv.size);
    Vec3 lc = Vec3(view * Vec4(centre, 1.0f));
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    constexpr float kReachBack = 40.0f;  // towards the light, past the sphere
    const float zNear = lc.z - radius - kReachBack, zFar = lc.z + radius;
    const Mat4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, zNear, zFar);
    sv.on = true;
    sv.viewProj = proj * view;
    sv.lookup = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f)) * sv.viewProj;
    sv.strength = std::clamp(l->shadowStrength, 0.0f, 1.0f);
    sv.texel = texel;
    sv.bias = 1.5f * texel / (zFar - zNear);  // a texel and a half along the light
    sv.distance = f;

    // The casters whose bounds reach into the box, with the stand-ins the camera would pick.
    const float pixelsPerUnit = float(h) / (2.0f * tanY);
    const Vec3 eyeAt = eye->position();
    auto inBox = [&](const Gathered& g) {
        const Vec3 p = Vec3(view * Vec4(g.center, 1.0f));
        return std::abs(p.x - lc.x) <= radius + g.radius && std::abs(p.y - lc.y) <= radius + g.radius &&
               p.z >= zNear - g.radius && p.z <= zFar + g.radius;
    };
    for (size_t gi = 0; gi < gathered_.size(); ++gi) {
        const Gathered& g = gathered_[gi];
        if (!g.casts || !inBox(g)) continue;
        std::vector<DrawItem>& into = gi < firstSkinned_ ? sv.meshes : sv.skinned;
        DrawItem& item = into.emplace_back(g.item);
        item.distance = glm::length(g.center - eyeAt);
        item.mesh = standIn(g, item.distance, pixelsPerUnit);
    }
    // Runs of one mesh and sub-mesh: the map's pass draws every caster with one program.
    const auto byMesh = [](const DrawItem& x, const DrawItem& y) {
        if (x.mesh->get() != y.mesh->get()) return x.mesh->get() < y.mesh->get();
        return x.subMesh < y.subMesh;
    };
    const auto batch = [](const std::vector<DrawItem>& items, std::vector<DrawBatch>& runs) {
        for (size_t i = 0; i < items.size(); ++i) {
            const bool joins = i > 0 && items[i - 1].mesh->get() == items[i].mesh->get() &&
                               items[i - 1].subMesh == items[i].subMesh;
            if (joins) ++runs.back().count;
            else runs.push_back({i, 1});
        }
    };
    std::sort(sv.meshes.begin(), sv.meshes.end(), byMesh);
    std::sort(sv.skinned.begin(), sv.skinned.end(), byMesh);
    batch(sv.meshes, sv.meshBatches);
    batch(sv.skinned, sv.skinnedBatches);
    sv.instances.resize(sv.meshes.size() * ShadowView::floatsPerInstance);
    for (size_t i = 0; i < sv.meshes.size(); ++i)
        std::memcpy(&sv.instances[i * ShadowView::floatsPerInstance], &sv.meshes[i].model[0][0], 16 * sizeof(float));
}

// --- per camera ------------------------------------------------------------------------------

void RenderListBuilder::setUpView(Camera& cam, int w, int h, CameraView& v) {
    v.camera = &cam;
    v.view = cam.view();
    v.projection = cam.projection(cam.aspectFor(w, h));
    v.viewProj = v.projection * v.view;
    v.eye = cam.object()->position();
    v.clear = cam.clear;
    v.clearColor = cam.clearColor;
    const Mat4 toWorld = glm::inverse(v.viewProj);
    const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        const Vec4 p = toWorld * Vec4(corners[k], 1.0f, 1.0f);
        v.cornerRays[k] = Vec3(p) / p.w - v.eye;
    }
}

const MeshPtr* RenderListBuilder::standIn(const Gathered& g, float d, float pixelsPerUnit) {
    // A coarser stand-in when it is small on the screen: the smallest threshold above the pixels
    // it covers. A skinned one must carry bone weights.
    const Mesh& full = **g.full;
    const MeshPtr* chosen = g.full;
    if (full.lods.empty() || d <= 1e-3f) return chosen;
    const bool skinned = g.item.kind == DrawKind::Skinned;
    const float pixels = 2.0f * g.radius * pixelsPerUnit / d;
    float best = std::numeric_limits<float>::max();
    for (const MeshLod& lod : full.lods) {
        if (!lod.mesh || pixels >= lod.belowPixels || lod.belowPixels >= best) continue;
        if (!bounds(lod.mesh) || lod.mesh->subMeshes.size() != full.subMeshes.size()) continue;
        if (skinned && (lod.mesh->boneWeights.size() != lod.mesh->positions.size() ||
                        lod.mesh->bindPoses.size() != full.bindPoses.size()))
            continue;
        best = lod.belowPixels;
        chosen = &lod.mesh;
    }
    return chosen;
}

namespace {
void spans(CameraView& v, float y, float r) {
    v.lowest = std::min(v.lowest, y - r);
    v.highest = std::max(v.highest, y + r);
}
}  // namespace

void RenderListBuilder::cullMeshes(const Frustum& frustum, float pixelsPerUnit, CameraView& v) {
    visible_.clear();
    visible_.reserve(gathered_.size());
    for (size_t gi = 0; gi < firstSkinned_; ++gi) {
        const Gathered& g = gathered_[gi];
        if (!frustum.sphereVisible(g.center, g.radius)) continue;
        const float d = glm::length(g.center - v.eye);
        visible_.push_back({&g, standIn(g, d, pixelsPerUnit), d});
    }
    // Items of one shader, material, mesh and part form a run (one instanced draw), near before
    // far inside it. The solid runs go nearest first (by their nearest item), so the depth test
    // spares the shading of what they hide: a software renderer then skips whole blocks of
    // pixels. Backgrounds (a sky) come after them, behind all that was drawn, and see-through
    // items last, far before near, so each blends over what lies behind it.
    const auto rank = [](const Shader* s) { return s->transparent() ? 2 : s->background() ? 1 : 0; };
    const auto sameRun = [](const Visible& a, const Visible& b) {
        const DrawItem& x = a.g->item;
        const DrawItem& y = b.g->item;
        return x.shader == y.shader && x.material == y.material && a.mesh->get() == b.mesh->get() &&
               x.subMesh == y.subMesh;
    };
    const auto byRun = [&](const Visible& a, const Visible& b) {
        const DrawItem& x = a.g->item;
        const DrawItem& y = b.g->item;
        if (const int rx = rank(x.shader), ry = rank(y.shader); rx != ry) return rx < ry;
        if (x.shader->transparent() && a.distance != b.distance) return a.distance > b.distance;
        if (x.shader != y.shader) return x.shader < y.shader;
        if (x.material != y.material) return x.material < y.material;
        if (a.mesh->get() != b.mesh->get()) return a.mesh->get() < b.mesh->get();
        if (x.subMesh != y.subMesh) return x.subMesh < y.subMesh;
        return a.distance < b.distance;
    };
    std::sort(visible_.begin(), visible_.end(), byRun);
    // The solid runs reordered by their first (nearest) item, each kept whole.
    runs_.clear();
    for (size_t i = 0; i < visible_.size(); ++i) {
        if (rank(visible_[i].g->item.shader) != 0) break;
        if (i == 0 || !sameRun(visible_[i - 1], visible_[i])) runs_.push_back({i, 0});
        ++runs_.back().count;
    }
    if (runs_.size() > 1) {
        std::stable_sort(runs_.begin(), runs_.end(), [&](const DrawBatch& a, const DrawBatch& b) {
            return visible_[a.first].distance < visible_[b.first].distance;
        });
        reordered_.clear();
        for (const DrawBatch& r : runs_)
            reordered_.insert(reordered_.end(), visible_.begin() + long(r.first), visible_.begin() + long(r.first + r.count));
        std::copy(reordered_.begin(), reordered_.end(), visible_.begin());
    }
    v.opaque.reserve(visible_.size());
    v.instances.resize(visible_.size() * CameraView::floatsPerInstance);
    float* inst = v.instances.data();
    for (const Visible& vis : visible_) {
        if (!vis.g->item.shader->background()) spans(v, vis.g->center.y, vis.g->halfHeight);
        DrawItem& item = v.opaque.emplace_back(vis.g->item);
        item.mesh = vis.mesh;
        item.distance = vis.distance;
        std::memcpy(inst, &item.model[0][0], 16 * sizeof(float));
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
        std::memcpy(inst + 16, &normal[0][0], 9 * sizeof(float));
        inst += CameraView::floatsPerInstance;
        const bool joins = !v.batches.empty() && [&] {
            const DrawItem& prev = v.opaque[v.opaque.size() - 2];
            return prev.shader == item.shader && prev.material == item.material &&
                   prev.mesh->get() == item.mesh->get() && prev.subMesh == item.subMesh;
        }();
        if (joins) ++v.batches.back().count;
        else v.batches.push_back({v.opaque.size() - 1, 1});
    }
}

void RenderListBuilder::cullSkinned(const Frustum& frustum, float pixelsPerUnit, CameraView& v) {
    // Culled by their posed bounds, sorted as the opaque ones.
    for (size_t gi = firstSkinned_; gi < gathered_.size(); ++gi) {
        const Gathered& g = gathered_[gi];
        if (!frustum.sphereVisible(g.center, g.radius)) continue;
        spans(v, g.center.y, g.halfHeight);
        DrawItem& item = v.skinned.emplace_back(g.item);
        item.distance = glm::length(g.center - v.eye);
        item.mesh = standIn(g, item.distance, pixelsPerUnit);
    }
    std::sort(v.skinned.begin(), v.skinned.end(), [](const DrawItem& x, const DrawItem& y) {
        if (x.shader != y.shader) return x.shader < y.shader;
        if (x.material != y.material) return x.material < y.material;
        if (x.mesh->get() != y.mesh->get()) return x.mesh->get() < y.mesh->get();
        if (x.subMesh != y.subMesh) return x.subMesh < y.subMesh;
        return x.distance < y.distance;
    });
    // Items in a row with the same shader, material, mesh and part (the same part on many
    // characters) are one instanced draw, each instance with its own first bone.
    for (size_t i = 0; i < v.skinned.size(); ++i) {
        const DrawItem& item = v.skinned[i];
        const bool joins = i > 0 && [&] {
            const DrawItem& prev = v.skinned[i - 1];
            return prev.shader == item.shader && prev.material == item.material &&
                   prev.mesh->get() == item.mesh->get() && prev.subMesh == item.subMesh;
        }();
        if (joins) ++v.skinnedBatches.back().count;
        else v.skinnedBatches.push_back({i, 1});
    }
}

void RenderListBuilder::gatherSprites(const RenderScene& scene, CameraView& v) {
    // Blended after the opaque meshes, every one (they are not culled).
    for (SpriteRenderer* s : scene.spriteRenderers()) {
        DrawItem& item = v.blended.emplace_back();
        item.kind = DrawKind::Sprite;
        item.source = s;
        item.model = s->object()->localToWorld() * glm::scale(Mat4(1.0f), Vec3(s->size(), 1.0f));
        item.texture = &s->sprite();
        item.color = s->color;
        item.distance = glm::length(Vec3(item.model[3]) - v.eye);
        // The quad's half diagonal (the model's columns carry its size).
        spans(v, item.model[3].y, 0.5f * (glm::length(Vec3(item.model[0])) + glm::length(Vec3(item.model[1]))));
    }
}

void RenderListBuilder::gatherQuads(const RenderScene& scene, const Camera& cam, CameraView& v) {
    // Quad sources (particle systems): one mesh of camera-facing quads each, blended.
    const Mat4 camWorld = cam.object()->localToWorld();
    const Vec3 right = glm::normalize(Vec3(camWorld[0])), up = glm::normalize(Vec3(camWorld[1]));
    for (QuadSource* q : scene.quadSources()) {
        if (quadsUsed_ >= quadMeshes_.size()) quadMeshes_.push_back(std::make_shared<Mesh>());
        MeshPtr& m = quadMeshes_[quadsUsed_++];
        m->positions.clear();
        m->uvs.clear();
        m->colors.clear();
        m->indices.clear();
        m->subMeshes.clear();
        q->writeQuads(right, up, *m);
        if (m->indices.empty()) continue;
        m->ensureSubMesh();
        m->markChanged();
        for (const Vec3& p : m->positions) spans(v, p.y, 0.0f);
        DrawItem& item = v.blended.emplace_back();
        item.kind = DrawKind::Quads;
        item.source = q->quadComponent();
        item.mesh = &m;
        item.texture = q->quadTexture();
        item.additive = q->quadsAdditive();
        item.distance = glm::length(Vec3(q->quadComponent()->object()->position()) - v.eye);
    }
}

void RenderListBuilder::collectEffects(Camera& cam, int w, int h, CameraView& v) {
    // The camera's image effects, in their order on its object, then their pass plan.
    const SceneObject* o = cam.object();
    for (size_t i = 0; i < o->componentCount(); ++i)
        if (auto* e = dynamic_cast<ImageEffect*>(o->componentAt(i)); e && e->enabled() && !e->isDestroyed()) {
            e->prepare(cam, w, h);
            if (!e->material() || !e->material()->shader()) continue;
            const Material* low = e->lowResMaterial() && e->lowResMaterial()->shader() ? e->lowResMaterial().get() : nullptr;
            // Over the empty sky only: the eye and all that is drawn on one side of the band.
            const float eyeY = v.eye.y;
            const bool overSky = e->overlay() && e->hasHeightBand() &&
                                 ((eyeY < e->bandBottom() && v.highest < e->bandBottom()) ||
                                  (eyeY > e->bandTop() && v.lowest > e->bandTop()));
            v.effects.push_back({e, e->material().get(), low, e->lowResDivisor(), e->overlay(), e->region(), overSky,
                                 &e->pictures()});
        }
    planPasses(v.effects, v.clear, w, h, v.plan);
}

// --- widgets -------------------------------------------------------------------------------

namespace {

HAlign hOf(TextAlign a) {
    const int i = static_cast<int>(a) % 3;
    return i == 0 ? HAlign::Left : i == 1 ? HAlign::Center : HAlign::Right;
}
VAlign vOf(TextAlign a) {
    const int i = static_cast<int>(a) / 3;
    return i == 0 ? VAlign::Top : i == 1 ? VAlign::Middle : VAlign::Bottom;
}

TexturePtr pictureAt(const std::string& path) {
    std::string error;
    TexturePtr t = textures::byPath(path, &error);
    if (!t && !error.empty()) log().error("image: " + error);
    return t;
}

}  // namespace

void widgetlist::fromWorld(World& world, int screenWidth, int screenHeight, WidgetList& list) {
    for (Canvas* canvas : widgets::canvases(world))
        for (WidgetDraw& d : widgets::drawList(*canvas)) {
            // A picture that cannot be read is reported once; a see-through rectangle stands in
            // for it, so the widget stays visible and usable: the image's tint where it has one
            // (a health bar stays red), dark grey for an untinted (white) one, so that white
            // labels on it stay readable.
            if (d.kind == WidgetDraw::Kind::Image && !d.picture.empty() && !d.texture) {
                d.texture = pictureAt(d.picture);
                if (!d.texture) {
                    const Vec3 tint(d.color);
                    const bool untinted = glm::min(tint.r, glm::min(tint.g, tint.b)) > 0.9f;
                    d.color = Vec4(untinted ? tint * 0.3f : tint, d.color.a * 0.7f);
                }
            }
            list.items.push_back(std::move(d));
        }
    // Texts outside any canvas, as the toolkit places them.
    widgets::looseTextDraws(world, screenWidth, screenHeight, list.items);
}

bool WidgetList::coversScreen(int width, int height) const {
    for (const WidgetDraw& d : items)
        if (d.kind == WidgetDraw::Kind::Image && !d.texture && d.picture.empty() && d.color.a >= 1.0f &&
            d.fillAmount >= 1.0f && d.rect.x <= 0.0f && d.rect.y <= 0.0f && d.rect.x + d.rect.width >= float(width) &&
            d.rect.y + d.rect.height >= float(height))
            return true;
    return false;
}

void WidgetGeometry::layout(const WidgetList& list, FontAtlas& font) {
    // A glyph baked on the way may grow the atlas or start it over, which moves the glyphs
    // already laid: then the list is laid again (with every glyph in place by then).
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::uint64_t generation = font.generation();
        layOnce(list, font);
        if (font.generation() == generation) return;
    }
}

void WidgetGeometry::layOnce(const WidgetList& list, FontAtlas& font) {
    vertices.clear();
    runs.clear();
    const Vec2 solidUv(1.0f / float(font.size()));  // the atlas's opaque corner texels
    // Consecutive items that sample the same texture go into one run.
    auto push = [&](const TexturePtr& tex, Vec2 mn, Vec2 mx, Vec2 uv0, Vec2 uv1, Vec4 c) {
        if (runs.empty() || runs.back().texture != tex) runs.push_back({tex, vertices.size() / floatsPerVertex, 0});
        const float q[6][4] = {{mn.x, mn.y, uv0.x, uv0.y}, {mx.x, mn.y, uv1.x, uv0.y}, {mx.x, mx.y, uv1.x, uv1.y},
                               {mn.x, mn.y, uv0.x, uv0.y}, {mx.x, mx.y, uv1.x, uv1.y}, {mn.x, mx.y, uv0.x, uv1.y}};
        for (const auto& v : q) vertices.insert(vertices.end(), {v[0], v[1], v[2], v[3], c.r, c.g, c.b, c.a});
        runs.back().count += 6;
    };
    const TexturePtr& atlas = font.texture();
    for (const WidgetDraw& d : list.items) {
        const Vec2 rmin(d.rect.x, d.rect.y), rmax(d.rect.x + d.rect.width, d.rect.y + d.rect.height);
        if (d.kind == WidgetDraw::Kind::Text) {
            const int pixels = std::max(1, int(d.pixelFontSize + 0.5f));
            for (const PlacedGlyph& g :
                 font.layout(d.text, rmin, rmax - rmin, pixels, hOf(d.alignment), vOf(d.alignment), true))
                push(atlas, g.min, g.max, g.uvMin, g.uvMax, d.color);
        } else {
            const float fill = std::clamp(d.fillAmount, 0.0f, 1.0f);
            if (fill <= 0.0f) continue;
            Vec2 mn = rmin, mx = rmax, uv0(0, 0), uv1(1, 1);
            if (d.fillDirection == FillDirection::Vertical) {
                mn.y = rmax.y - (rmax.y - rmin.y) * fill;  // grows upwards from the bottom edge
                uv0.y = 1.0f - fill;
            } else {
                mx.x = rmin.x + (rmax.x - rmin.x) * fill;
                uv1.x = fill;
            }
            if (!d.texture) {
                push(atlas, mn, mx, solidUv, solidUv, d.color);
            } else if (const Glyph* place = font.picture(d.texture)) {
                // Small pictures live in the atlas too, so they batch with the texts.
                const Vec2 span = place->uvMax - place->uvMin;
                push(atlas, mn, mx, place->uvMin + span * uv0, place->uvMin + span * uv1, d.color);
            } else {
                push(d.texture, mn, mx, uv0, uv1, d.color);
            }
        }
    }
}

}  // namespace eng
