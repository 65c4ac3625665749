// Faulty glTF files: each is refused whole with an error that names the file and the element,
// and nothing crashes, whatever the bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>

#include <unistd.h>

#include "RawGltf.h"
#include "model/Model.h"

using namespace eng;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The pristine sample is only read; changes go to copies in memory or in the temporary folder.
const fs::path kSimpleSkin = fs::path(GAME_TEST_DIR) / "model/data/models/SimpleSkin/glTF";

// SimpleSkin written out afresh with changes, in a folder of its own.
class Mutated {
public:
    // The process id keeps test processes running side by side apart. Within one process the name
    // is the same each time, so two Mutated objects must not be alive together: they would
    // overwrite each other's files, and the first to go would delete the folder of the other.
    Mutated() {
        dir_ = fs::temp_directory_path() / ("model_bad_input_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        doc = json::parse(std::ifstream(kSimpleSkin / "SimpleSkin.gltf"));
        for (const char* bin : {"skinGeometry.bin", "skinningData.bin", "inverseBindMatrices.bin", "skinAnimation.bin"})
            files[bin] = rawgltf::readBytes(kSimpleSkin / bin);
    }
    // The error_code overload reports a failed removal instead of throwing, which a destructor
    // must not do.
    ~Mutated() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    json doc;
    std::map<std::string, std::vector<unsigned char>> files;
    std::string text;  // when set, written in place of `doc`

    // The offset counts bytes, not elements, and the value must fit inside the file's existing
    // bytes. The name must be one of the four loaded above, since the map would answer an unknown
    // one with a new, empty vector.
    void setFloat(const std::string& file, size_t offset, float v) { std::memcpy(&files[file][offset], &v, 4); }
    // For 16-bit values: writing 50 at offset 0 of skinGeometry.bin turns the first vertex index
    // into 50, where the mesh has 10 vertices.
    void setShort(const std::string& file, size_t offset, std::uint16_t v) { std::memcpy(&files[file][offset], &v, 2); }

    // Writes the buffers and the JSON to disk, loads the model by its path as a whole, and hands
    // back the error for the caller to check. A model that loads after all fails the test here,
    // without ending it.
    std::string load() {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the loader opens the file. The same holds for the JSON below.
        for (auto& [name, bytes] : files) std::ofstream(dir_ / name, std::ios::binary).write((const char*)bytes.data(), std::streamsize(bytes.size()));
        std::ofstream(dir_ / "SimpleSkin.gltf") << (text.empty() ? doc.dump() : text);
        std::string error;
        ModelPtr m = Model::loadFile((dir_ / "SimpleSkin.gltf").string(), error, "SimpleSkin.gltf");
        EXPECT_FALSE(m) << "loaded although faulty";
        return error;
    }

private:
    fs::path dir_;
};

}  // namespace

// Every case breaks one thing in a sample and must be refused. The message has to begin with the
// file's name and contain each of the listed fragments, which pin down the element at fault; a
// case with an empty list checks the beginning only.
TEST(ModelBadInput, EachFaultIsRefusedAndNamed) {
    struct Case {
        const char* what;
        // Edits the copy before it is written: its JSON, bytes in its buffers, or the whole text.
        std::function<void(Mutated&)> change;
        std::vector<std::string> expected;  // all in the error
    };
    // Offsets into the binary files follow their layout. The weights begin at byte 160 of
    // skinningData.bin with 16 bytes per vertex, so vertex 3 starts at 160 + 48 = 208; the clip's
    // key times are 4 bytes each, so offset 8 is key 2.
    const Case cases[] = {
        {"truncated text", [](Mutated& m) { m.text = m.doc.dump().substr(0, 400); }, {}},
        {"not a model", [](Mutated& m) { m.text = "hello"; }, {}},
        {"attribute accessor out of range", [](Mutated& m) { m.doc["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"] = 99; },
         {"meshes[0].primitives[0].attributes.JOINTS_0", "accessor 99 is out of range"}},
        {"accessor past its view", [](Mutated& m) { m.doc["accessors"][1]["count"] = 100; },
         {"meshes[0].primitives[0].attributes.POSITION (accessors[1])", "reach past the end of bufferViews[1]"}},
        {"an accessor of no view too large to hold",
         [](Mutated& m) {
             // With its view gone, no view or buffer end is left to stop the count, so the count
             // itself has to be refused. Positions of 12 bytes each would come to 48 GB.
             m.doc["accessors"][1].erase("bufferView");
             m.doc["accessors"][1]["count"] = 4000000000u;
         },
         {"attributes.POSITION (accessors[1])", "too many"}},
        {"view past its buffer", [](Mutated& m) { m.doc["bufferViews"][1]["byteLength"] = 4000; }, {"bufferView"}},
        {"accessor of the wrong kind", [](Mutated& m) { m.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 2; },
         {"attributes.POSITION (accessors[2])"}},
        {"index out of range", [](Mutated& m) { m.setShort("skinGeometry.bin", 0, 50); },
         {"meshes[0].primitives[0].indices", "index 0 is 50, past the 10 vertices"}},
        {"more joints than the skin has", [](Mutated& m) { m.doc["skins"][0]["joints"] = {1}; },
         {"meshes[0].primitives[0].attributes.JOINTS_0", "joint 1 of skins[0], which has 1", "nodes[0]"}},
        {"a weight that is not a number", [](Mutated& m) { m.setFloat("skinningData.bin", 160 + 16 * 3, std::nanf("")); },
         {"meshes[0].primitives[0].attributes.WEIGHTS_0", "vertex 3"}},
        {"weights that sum to zero",
         [](Mutated& m) {
             // All four weights of vertex 2 are cleared, at bytes 192, 196, 200 and 204; clearing
             // fewer could leave a sum above zero.
             for (int k = 0; k < 4; ++k) m.setFloat("skinningData.bin", size_t(160 + 16 * 2 + 4 * k), 0.0f);
         },
         {"attributes.WEIGHTS_0", "the weights of vertex 2 sum to zero"}},
        {"a negative weight", [](Mutated& m) { m.setFloat("skinningData.bin", 160, -1.0f); }, {"attributes.WEIGHTS_0", "vertex 0"}},
        {"a missing buffer", [](Mutated& m) { m.doc["buffers"][2]["uri"] = "gone.bin"; }, {"gone.bin"}},
        {"a buffer outside the folder", [](Mutated& m) { m.doc["buffers"][2]["uri"] = "../../../../../../etc/hostname"; },
         {"outside the model's folder"}},
        {"a missing image",
         [](Mutated& m) {
             // json::array keeps the outer braces a list of one object. Left to itself, the
             // library turns a braced list of string-led pairs into an object.
             m.doc["images"] = json::array({{{"uri", "gone.png"}}});
             m.doc["textures"] = json::array({{{"source", 0}}});
         },
         {"images[0] (\"gone.png\")"}},
        {"an image that is no picture",
         [](Mutated& m) {
             // This file does exist in the folder, so the lookup succeeds and the fault only shows
             // when the bytes are decoded as a picture.
             m.doc["images"] = json::array({{{"uri", "skinGeometry.bin"}}});
             m.doc["textures"] = json::array({{{"source", 0}}});
         },
         {"images[0] (\"skinGeometry.bin\")", "not a readable image"}},
        {"a texture of no image", [](Mutated& m) { m.doc["textures"] = json::array({{{"source", 4}}}); }, {"textures[0].source"}},
        {"a material of no texture",
         [](Mutated& m) {
             // Index 3 points into a texture list that this change does not add.
             m.doc["materials"] = json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 3}}}}}}});
         },
         {"materials[0].pbrMetallicRoughness.baseColorTexture"}},
        {"a primitive of no material", [](Mutated& m) { m.doc["meshes"][0]["primitives"][0]["material"] = 2; },
         {"meshes[0].primitives[0].material"}},
        {"a cycle of nodes", [](Mutated& m) { m.doc["nodes"][2]["children"] = {1}; }, {"nodes[1]", "cycle"}},
        {"a node its own child", [](Mutated& m) { m.doc["nodes"][2]["children"] = {2}; }, {"nodes[2].children[0]", "own child"}},
        {"a child out of range", [](Mutated& m) { m.doc["nodes"][1]["children"] = {7}; }, {"nodes[1].children[0]", "out of range"}},
        {"two parents", [](Mutated& m) { m.doc["nodes"][0]["children"] = {2}; }, {"already has the parent"}},
        {"a joint out of range", [](Mutated& m) { m.doc["skins"][0]["joints"] = {1, 9}; }, {"skins[0].joints[1]"}},
        {"too few inverse bind matrices", [](Mutated& m) { m.doc["accessors"][4]["count"] = 1; },
         {"skins[0].inverseBindMatrices", "1 matrices for 2 joints"}},
        {"a node of no mesh", [](Mutated& m) { m.doc["nodes"][0]["mesh"] = 5; }, {"nodes[0].mesh"}},
        {"a rotation that is not a number", [](Mutated& m) { m.doc["nodes"][2]["rotation"] = {0, 0, 0, 0}; }, {"nodes[2].rotation"}},
        {"a clip on no node", [](Mutated& m) { m.doc["animations"][0]["channels"][0]["target"]["node"] = 12; },
         {"animations[0].channels[0].target.node"}},
        {"clip keys out of order", [](Mutated& m) { m.setFloat("skinAnimation.bin", 8, -3.0f); },
         {"animations[0].samplers[0].input", "key 2"}},
        {"clip values too few", [](Mutated& m) { m.doc["accessors"][6]["count"] = 11; },
         {"animations[0].samplers[0].output", "11 values for 12 keys"}},
        {"a scene of no node", [](Mutated& m) { m.doc["scenes"][0]["nodes"] = {0, 6}; }, {"scenes[0].nodes[1]"}},
        {"stand-ins that are no list", [](Mutated& m) { m.doc["meshes"][0]["extras"] = {{"lods", 3}}; },
         {"meshes[0].extras.lods", "is not a list"}},
        {"a mesh its own stand-in",
         [](Mutated& m) { m.doc["meshes"][0]["extras"]["lods"] = json::array({{{"mesh", 0}, {"belowPixels", 50}}}); },
         {"meshes[0].extras.lods[0]", "mesh 0 is not another mesh of the file"}},
        {"a stand-in of no size",
         [](Mutated& m) { m.doc["meshes"][0]["extras"]["lods"] = json::array({{{"mesh", 1}}}); },
         {"meshes[0].extras.lods[0]", "belowPixels"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, destroyed at the end of the round, so no change carries over
        // into the next one and the folder is free again.
        Mutated m;
        c.change(m);
        const std::string error = m.load();
        // rfind from position 0 can match only at the very start, so this asks whether the error
        // begins with the name.
        EXPECT_EQ(error.rfind("SimpleSkin.gltf: ", 0), 0u) << error;
        for (const std::string& e : c.expected) EXPECT_NE(error.find(e), std::string::npos) << error;
    }
}

// The generator has a fixed seed, so each run damages the same bytes in the same order and a
// failure can be repeated. Adding or removing a draw shifts all the damage that comes after it.
TEST(ModelBadInput, DamagedBytesNeverCrash) {
    // Binary files damaged at random places and cut at random lengths, and text files whose
    // numbers are changed at random: each either loads whole or is refused with a message.
    std::mt19937 rng(11);
    size_t refused = 0, runs = 0;
    // Either outcome is accepted, as random damage may miss everything that matters, but both are
    // held to a rule: a refusal begins with the name passed in, and a model that loads has only
    // meshes that pass their own validation.
    auto attempt = [&](const std::vector<unsigned char>& bytes, const std::string& folder) {
        std::string error;
        ModelPtr m = Model::parse(bytes, "damaged", folder, error);
        ++runs;
        if (!m) {
            ++refused;
            EXPECT_EQ(error.rfind("damaged: ", 0), 0u) << error;
        } else {
            for (const ModelMesh& mm : m->meshes) EXPECT_EQ(mm.mesh->validate(), "");
        }
    };
    const fs::path data = fs::path(GAME_TEST_DIR) / "model/data/models";
    // Both are single binary files, so they are parsed with an empty folder.
    for (const fs::path& f : {data / "RiggedSimple/glTF-Binary/RiggedSimple.glb", data / "Box/glTF-Binary/Box.glb"}) {
        const auto original = rawgltf::readBytes(f);
        for (int i = 0; i < 300; ++i) {
            auto bytes = original;
            // Between 1 and 8 writes. Two may hit the same byte or write the value already there,
            // so a copy can come out less damaged than counted, or unchanged.
            const int flips = 1 + int(rng() % 8);
            for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] = (unsigned char)(rng() & 0xff);
            attempt(bytes, "");
        }
        for (int i = 0; i < 100; ++i) {
            auto bytes = original;
            // The remainder runs from 0 to size - 1, so the copy is always shorter than the
            // original and may be empty.
            bytes.resize(rng() % bytes.size());
            attempt(bytes, "");
        }
    }
    const auto text = rawgltf::readBytes(kSimpleSkin / "SimpleSkin.gltf");
    const std::string s(text.begin(), text.end());
    std::vector<size_t> numbers;
    // Notes where each run of digits starts, so one number is not listed once per digit. "0.25"
    // gives two places, the 0 and the 25, and digits inside names such as JOINTS_0 count too.
    for (size_t i = 0; i < s.size(); ++i)
        if (std::isdigit((unsigned char)s[i]) && (i == 0 || !std::isdigit((unsigned char)s[i - 1]))) numbers.push_back(i);
    // Small indices, a negative one, the largest 16-bit and 32-bit values, and a number too large
    // for any integer type.
    const char* replacements[] = {"0", "1", "2", "9", "-1", "65535", "4294967295", "1e30", "7"};
    for (int i = 0; i < 400; ++i) {
        std::string t = s;
        const size_t at = numbers[rng() % numbers.size()];
        size_t end = at;
        while (end < t.size() && std::isdigit((unsigned char)t[end])) ++end;
        // Only the digit run is replaced; a sign or fraction around it stays. Putting -1 in place
        // of the 25 in "0.25" leaves "0.-1", which is no longer JSON, so some attempts end in the
        // parser and others reach the later checks.
        t.replace(at, end - at, replacements[rng() % std::size(replacements)]);
        // The sample's real folder is passed, so its buffers can be found and a changed number
        // gets tested against actual data.
        attempt(std::vector<unsigned char>(t.begin(), t.end()), kSimpleSkin.string());
    }
    // The runs come to 2 * (300 + 100) + 400 = 1200, so more than 300 must be refused. Otherwise
    // the damage would hardly be reaching the checks.
    EXPECT_GT(refused, runs / 4);
}

TEST(ModelBadInput, AModelReadFromMemoryWithoutAFolderReadsNoFile) {
    // Its buffers lie beside it, and the current folder is theirs: still none is read, and the
    // refusal says why rather than that the file lies outside a folder there is none of.
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back right after the parse and
    // before the checks. The relative read on the next line depends on this change.
    fs::current_path(kSimpleSkin);
    const auto bytes = rawgltf::readBytes("SimpleSkin.gltf");
    std::string error;
    ModelPtr m = Model::parse(bytes, "memory.gltf", "", error);
    fs::current_path(before);
    EXPECT_FALSE(m);
    EXPECT_EQ(error.rfind("memory.gltf: ", 0), 0u) << error;
    EXPECT_NE(error.find("buffers[0] (\"skinGeometry.bin\"): the model has no folder to read files from"), std::string::npos) << error;
}
