// artout: what the build-time art tools (figures, stageart) share to write their files.
//   int main(int argc, char** argv) {
//       std::filesystem::path dir;
//       if (const int exit = artout::outFolder(argc, argv, "stageart", kUsage, dir); exit >= 0) return exit;
//       artout::GltfFile g;
//       g.j["asset"] = {{"version", "2.0"}, {"generator", "stageart"}};
//       const int positions = g.accessor(pos.data(), pos.size() * 4, count, 5126, "VEC3", 34962);
//       ...
//       std::string error;
//       if (!g.write(folder, "Lotus", -1, error)) ...   // Lotus.gltf and Lotus.bin
//   }
// Models are made in the engine's space (left-handed) and leave mirrored in X, as the importer
// mirrors glTF back: `mirror` is that turn for a point or a direction.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace artout {

using json = nlohmann::json;

inline glm::vec3 mirror(glm::vec3 p) { return glm::vec3(-p.x, p.y, p.z); }

// A glTF 2.0 document and the one binary buffer its accessors read.
struct GltfFile {
    json j = json::object();
    std::vector<unsigned char> bin;

    // Appends `bytes` of `data` (4-byte aligned) as a buffer view and an accessor over it; returns
    // the accessor's index. `target` 0 leaves the view's target out; `extra` is merged into the
    // accessor (min, max, normalized).
    int accessor(const void* data, size_t bytes, size_t count, int componentType, const char* type, int target = 0,
                 json extra = json::object());
    // Writes folder/name.gltf (JSON dumped with `indent`, -1 for one line) and folder/name.bin.
    bool write(const std::filesystem::path& folder, const std::string& name, int indent, std::string& error);
};

// Writes a PNG of `channels` (3 or 4) bytes a texel, rows top first.
bool writePng(const std::filesystem::path& path, int width, int height, int channels, const unsigned char* px,
              std::string& error);

// Reads `--out DIR` (and --help) from a tool's arguments into `dir`. Returns -1 to go on, or the
// code the tool exits with (0 after the help, 2 on a wrong argument, the usage on stderr).
int outFolder(int argc, char** argv, const char* tool, const char* usage, std::filesystem::path& dir);

}  // namespace artout
