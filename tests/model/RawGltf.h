/*
 * Loads a .gltf or .glb file into its JSON tree and one byte vector per buffer, then works out
 * node matrices and accessor values from those on request. The constructor of File does all the
 * reading and also inverts the nodes' child lists into `parents`; the const methods afterwards
 * only look things up, so `world` relies on `parents` being filled and `floats` on `buffers`
 * standing in the order of the JSON. Indices and sizes are taken as they come, with no range
 * checks, so it is meant for well-formed files.
 */
#pragma once
// A second, deliberately small reading of glTF files for the tests: the JSON as it is, float
// accessors, and node matrices worked out with plain matrix math in glTF's own right-handed
// space. Expected values come from here, never from the importer.
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rawgltf {

inline std::vector<unsigned char> readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each character adds 6 bits, and a byte goes out as soon as 8 have gathered. "QUI=" gives 16, 20,
// 8: after two characters 12 bits hold 1044, and 1044 >> 4 is 65, 'A'; the third completes 66,
// 'B', and the 2 bits left over are dropped.
inline std::vector<unsigned char> base64(const std::string& text) {
    std::vector<unsigned char> out;
    unsigned bits = 0;
    int count = 0;
    for (char ch : text) {
        const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(table, ch);
        // Padding and line breaks are not in the table and are skipped. strchr also finds the
        // table's closing zero, so a zero character needs its own test.
        if (!at || ch == 0) continue;
        bits = (bits << 6) | unsigned(at - table);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back((unsigned char)((bits >> count) & 0xff));
        }
    }
    return out;
}

struct File {
    nlohmann::json json;
    std::vector<std::vector<unsigned char>> buffers;

    explicit File(const std::filesystem::path& path) {
        const auto bytes = readBytes(path);
        std::vector<unsigned char> bin;
        // Without the binary magic the whole file is parsed as JSON text.
        if (bytes.size() >= 12 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
            // Header of 12 bytes, then chunks of (length, type, data): JSON first, BIN next.
            size_t at = 12;
            while (at + 8 <= bytes.size()) {
                std::uint32_t len, type;
                // Copied rather than cast, as the bytes need not be aligned; the numbers are
                // little-endian in the file and are read in the machine's own order.
                std::memcpy(&len, &bytes[at], 4);
                std::memcpy(&type, &bytes[at + 4], 4);
                const auto* data = &bytes[at + 8];
                // A chunk of any other type falls through both tests and is stepped over.
                if (type == 0x4E4F534A) json = nlohmann::json::parse(data, data + len);
                else if (type == 0x004E4942) bin.assign(data, data + len);
                at += 8 + len;
            }
        } else {
            json = nlohmann::json::parse(bytes.begin(), bytes.end());
        }
        // One entry is pushed per JSON buffer, whichever way its bytes come, so that a view's
        // "buffer" number indexes this vector directly. A buffer without a uri is the binary
        // chunk.
        for (const auto& b : json.value("buffers", nlohmann::json::array())) {
            const std::string uri = b.value("uri", "");
            if (uri.rfind("data:", 0) == 0) buffers.push_back(base64(uri.substr(uri.find(',') + 1)));
            else if (!uri.empty()) buffers.push_back(readBytes(path.parent_path() / uri));
            else buffers.push_back(bin);
        }
        // All start at -1, so a node that no child list names stays a top node.
        parents.assign(nodeCount(), -1);
        for (size_t p = 0; p < nodeCount(); ++p)
            for (const auto& c : node(p).value("children", nlohmann::json::array())) parents[c.get<size_t>()] = int(p);
    }

    size_t nodeCount() const { return json.value("nodes", nlohmann::json::array()).size(); }
    const nlohmann::json& node(size_t i) const { return json["nodes"][i]; }

    glm::mat4 local(size_t i) const {
        const auto& n = node(i);
        if (n.contains("matrix")) {
            glm::mat4 m;
            // The 16 numbers run column by column and glm indexes by column first: number 12 lands
            // in m[3][0], the x of the translation.
            for (int c = 0; c < 16; ++c) m[c / 4][c % 4] = n["matrix"][size_t(c)].get<float>();
            return m;
        }
        glm::vec3 t(0), s(1);
        glm::quat r(1, 0, 0, 0);
        if (n.contains("translation")) t = {n["translation"][0], n["translation"][1], n["translation"][2]};
        if (n.contains("scale")) s = {n["scale"][0], n["scale"][1], n["scale"][2]};
        // glTF stores x, y, z, w, while glm's constructor takes w first.
        if (n.contains("rotation")) r = glm::quat(n["rotation"][3], n["rotation"][0], n["rotation"][1], n["rotation"][2]);
        // Read from the right: scale, then rotation, then translation.
        return glm::translate(glm::mat4(1), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1), s);
    }

    int parent(size_t i) const { return parents[i]; }
    std::vector<int> parents;  // by node, -1 for a top node

    // Climbs to the top node, putting each ancestor's matrix on the left. A cycle among the
    // parents would keep it climbing for ever.
    glm::mat4 world(size_t i) const {
        glm::mat4 m = local(i);
        for (int p = parent(i); p >= 0; p = parent(size_t(p))) m = local(size_t(p)) * m;
        return m;
    }

    /// An accessor of floats, unsigned bytes or unsigned shorts (not normalised), as floats.
    std::vector<float> floats(size_t accessor) const {
        const auto& a = json["accessors"][accessor];
        const auto& v = json["bufferViews"][a["bufferView"].get<size_t>()];
        // Any type not named here counts as 16 numbers, which fits MAT4 alone among the matrix
        // types.
        const int width = a["type"] == "SCALAR" ? 1 : a["type"] == "VEC2" ? 2 : a["type"] == "VEC3" ? 3 : a["type"] == "VEC4" ? 4 : 16;
        const int type = a["componentType"].get<int>();
        const size_t size = type == 5126 ? 4 : type == 5123 ? 2 : 1;
        // Without a byteStride the elements are packed: a VEC3 of floats then steps by 12 bytes.
        const size_t stride = v.value("byteStride", size_t(width) * size);
        const auto& buf = buffers[v["buffer"].get<size_t>()];
        const size_t start = v.value("byteOffset", size_t(0)) + a.value("byteOffset", size_t(0));
        std::vector<float> out(a["count"].get<size_t>() * size_t(width));
        for (size_t i = 0; i < a["count"].get<size_t>(); ++i)
            for (size_t c = 0; c < size_t(width); ++c) {
                // With a stride of 20 and floats, component 2 of element 3 lies at start + 60 + 8.
                const unsigned char* p = &buf[start + i * stride + c * size];
                float& x = out[i * size_t(width) + c];
                if (type == 5126) std::memcpy(&x, p, 4);
                else if (type == 5123) x = float(p[0] | (p[1] << 8));
                else x = float(p[0]);
            }
        return out;
    }
};

/// glTF's space to the engine's: X mirrored.
inline glm::vec3 mirrored(glm::vec3 p) { return {-p.x, p.y, p.z}; }

}  // namespace rawgltf
