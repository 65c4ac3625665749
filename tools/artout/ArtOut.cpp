/*
 * Collects glTF data in memory, saves it, writes PNGs and parses the tools' command line. Accessor
 * calls grow one binary buffer and the JSON that points into it; write records that buffer's final
 * length, so it must come after the last of them.
 */
#include "ArtOut.h"

#include <cstdio>
#include <fstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace artout {

// Pads `bin` with zeros to a multiple of 4 before appending, as glTF wants offsets aligned to the
// component size: with 5 bytes held, the new view starts at 8. `count` is taken as given, not
// checked against `bytes`.
int GltfFile::accessor(const void* data, size_t bytes, size_t count, int componentType, const char* type, int target,
                       json extra) {
    while (bin.size() % 4) bin.push_back(0);
    const size_t offset = bin.size();
    bin.insert(bin.end(), (const unsigned char*)data, (const unsigned char*)data + bytes);
    json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}};
    if (target) view["target"] = target;
    j["bufferViews"].push_back(view);
    json acc = {{"bufferView", j["bufferViews"].size() - 1}, {"componentType", componentType},
                {"count", count}, {"type", type}};
    // A key in `extra` replaces one of the same name set above.
    acc.update(extra);
    j["accessors"].push_back(acc);
    return int(j["accessors"].size() - 1);
}

bool GltfFile::write(const std::filesystem::path& folder, const std::string& name, int indent, std::string& error) {
    j["buffers"] = json::array({{{"byteLength", bin.size()}, {"uri", name + ".bin"}}});
    std::ofstream(folder / (name + ".gltf")) << j.dump(indent);
    std::ofstream b(folder / (name + ".bin"), std::ios::binary);
    b.write((const char*)bin.data(), std::streamsize(bin.size()));
    if (!b) {
        error = "cannot write " + (folder / (name + ".bin")).string();
        return false;
    }
    return true;
}

bool writePng(const std::filesystem::path& path, int width, int height, int channels, const unsigned char* px,
              std::string& error) {
    // The stride is width * channels, so rows must be packed without padding.
    if (stbi_write_png(path.string().c_str(), width, height, channels, px, width * channels)) return true;
    error = "cannot write " + path.string();
    return false;
}

// Arguments are handled left to right: a wrong one before --help still returns 2, and a repeated
// --out keeps the last folder.
int outFolder(int argc, char** argv, const char* tool, const char* usage, std::filesystem::path& dir) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--out") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "%s: --out needs a folder\n%s", tool, usage);
                return 2;
            }
            // Steps past the value so the loop doesn't take it for an unknown argument.
            dir = argv[++i];
        } else {
            std::fprintf(stderr, "%s: unknown argument \"%s\"\n%s", tool, a.c_str(), usage);
            return 2;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "%s: no output folder: give it with --out DIR\n%s", tool, usage);
        return 2;
    }
    return -1;
}

}  // namespace artout
