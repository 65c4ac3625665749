// A character's nine body parts merged into one skinned mesh (bones bound by name to a 40-bone
// skeleton, one sub-mesh), beside the floor it is held to: copying the same vertex data once.
// The merge should stay within twice the copy. And nine 512x512 part textures packed into one
// atlas, in milliseconds. Each runs repeatedly; the median and the worst run are printed.
#include <render/Mesh.h>
#include <render/TexturePacker.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kBones = 40;

std::vector<std::string> skeleton() {
    std::vector<std::string> names = {"Bip001"};
    for (int b = 1; b < kBones; ++b) names.push_back("Bip001 Bone" + std::to_string(b));
    return names;
}

// Nine parts of about 1,600 vertices each, every vertex on four of the part's twelve bones.
std::vector<eng::SkinnedMergeEntry> nineParts() {
    const auto names = skeleton();
    std::vector<eng::SkinnedMergeEntry> parts;
    for (int p = 0; p < 9; ++p) {
        eng::MeshPtr m = eng::primitives::sphere(0.5f, 48, 32);
        m->lods.clear();
        std::vector<std::string> bones;
        for (int b = 0; b < 12; ++b) {
            bones.push_back(names[size_t((p * 4 + b) % kBones)]);
            m->bindPoses.push_back(eng::Mat4(1.0f));
        }
        for (size_t v = 0; v < m->positions.size(); ++v) {
            eng::BoneWeight w;
            for (int k = 0; k < 4; ++k) {
                w.bone[size_t(k)] = int((v + size_t(k)) % 12);
                w.weight[size_t(k)] = 0.25f;
            }
            m->boneWeights.push_back(w);
        }
        parts.push_back({{m, 0, eng::Mat4(1.0f)}, bones, "part" + std::to_string(p)});
    }
    return parts;
}

void BM_MergeNineParts(benchmark::State& state) {
    const auto parts = nineParts();
    const auto names = skeleton();
    size_t vertices = 0;
    for (auto _ : state) {
        eng::SkinnedMerge r = eng::mergeSkinnedMeshes(parts, names, {true, false});
        vertices = r.mesh->vertexCount();
        benchmark::DoNotOptimize(r.mesh->positions.data());
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_MergeNineParts)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

// The floor: every vertex channel and index of the nine parts copied once into a new mesh.
void BM_CopyNinePartsOnce(benchmark::State& state) {
    const auto parts = nineParts();
    for (auto _ : state) {
        auto out = std::make_shared<eng::Mesh>();
        size_t n = 0, i = 0;
        for (const auto& p : parts) {
            n += p.entry.mesh->positions.size();
            i += p.entry.mesh->indices.size();
        }
        out->positions.reserve(n);
        out->normals.reserve(n);
        out->uvs.reserve(n);
        out->boneWeights.reserve(n);
        out->indices.reserve(i);
        for (const auto& p : parts) {
            const eng::Mesh& m = *p.entry.mesh;
            const std::uint32_t base = std::uint32_t(out->positions.size());
            out->positions.insert(out->positions.end(), m.positions.begin(), m.positions.end());
            out->normals.insert(out->normals.end(), m.normals.begin(), m.normals.end());
            out->uvs.insert(out->uvs.end(), m.uvs.begin(), m.uvs.end());
            out->boneWeights.insert(out->boneWeights.end(), m.boneWeights.begin(), m.boneWeights.end());
            out->bindPoses.insert(out->bindPoses.end(), m.bindPoses.begin(), m.bindPoses.end());
            for (std::uint32_t x : m.indices) out->indices.push_back(base + x);
        }
        benchmark::DoNotOptimize(out->positions.data());
    }
}
BENCHMARK(BM_CopyNinePartsOnce)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

void BM_PackNineTexturesIntoAtlas(benchmark::State& state) {
    std::vector<eng::TexturePtr> textures;
    for (int i = 0; i < 9; ++i) textures.push_back(std::make_shared<eng::Texture2D>(512, 512, eng::Vec4(0.1f * float(i), 0.5f, 0.2f, 1)));
    for (auto _ : state) {
        // As the combiner makes it: the next powers of two above the summed sizes, capped at 1024.
        eng::Texture2D atlas(1024, 1024);
        auto rects = eng::packTextures(atlas, textures, 0, 2048);
        if (rects.size() != 9) state.SkipWithError("the textures did not fit");
        benchmark::DoNotOptimize(atlas.pixels().data());
    }
}
BENCHMARK(BM_PackNineTexturesIntoAtlas)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

BENCHMARK_MAIN();
