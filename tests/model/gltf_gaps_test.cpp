// Real models nobody here wrote, changed in one place each: a sparse accessor is read (over its
// view, or over zeros), and every refusal names the file, the element and the fault, also when
// the working folder is not the model's.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "RawGltf.h"
#include "model/Model.h"
#include "render/Mesh.h"

using namespace eng;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kSimpleSkin = fs::path(GAME_TEST_DIR) / "model/data/models/SimpleSkin/glTF";
// This folder lies outside the repository, so tests that use it skip themselves when the model is
// absent. SimpleSkin above belongs to the test data and has to be there.
const fs::path kShared = fs::path(GAME_SHARED_TESTDATA) / "gltf";

// Turns three bytes into four characters of six bits each. A last group of one or two bytes is
// filled up with zero bits and marked with "=": the single byte 0x4D gives "TQ==". No bytes give
// an empty string.
std::string encode64(const std::vector<unsigned char>& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned v = unsigned(bytes[i]) << 16 | (i + 1 < bytes.size() ? unsigned(bytes[i + 1]) << 8 : 0u) |
                           (i + 2 < bytes.size() ? unsigned(bytes[i + 2]) : 0u);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? table[v & 63] : '=';
    }
    return out;
}

// Copies the values as they lie in memory, so T must be a plain type. glTF data is little-endian,
// and so must the machine be: the 16-bit values 3 and 7 become the bytes 03 00 07 00.
template <class T>
std::vector<unsigned char> bytesOf(const std::vector<T>& values) {
    std::vector<unsigned char> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// A model folder copied to a scratch folder of its own, its JSON changed before it is written.
class Copy {
public:
    Copy(const fs::path& from, const std::string& file) : file_(file) {
        // mkdtemp writes the generated name over the X's, so it needs a writable string of its own
        // rather than a literal.
        std::string tmpl = (fs::temp_directory_path() / "gltf-gaps-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
        // Copies the files that lie directly in the folder; subfolders are left out. The buffers
        // have to come along because the model names them relative to itself.
        for (const auto& e : fs::directory_iterator(from))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / e.path().filename());
        // Just a .gltf is parsed. For another file doc stays null, and path() then returns the
        // plain copy without writing anything.
        if (fs::path(file).extension() == ".gltf") doc = json::parse(std::ifstream(from / file));
    }
    ~Copy() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Changes made here reach the disk when path() is called, not before.
    json doc;
    // Adds a buffer holding `bytes` (as a data URI) with one view of it; the view's index.
    int addView(const std::vector<unsigned char>& bytes) {
        doc["buffers"].push_back({{"uri", "data:application/octet-stream;base64," + encode64(bytes)}, {"byteLength", bytes.size()}});
        // The buffer was appended on the line above, so its index is the new size minus one.
        // byteLength counts the decoded bytes, not the longer base64 text.
        doc["bufferViews"].push_back({{"buffer", doc["buffers"].size() - 1}, {"byteLength", bytes.size()}});
        return int(doc["bufferViews"].size() - 1);
    }
    fs::path path() {
        // Overwrites the copied model with the changed JSON, so call this after the last change.
        // The temporary stream is closed at the end of the statement, which puts the text in the
        // file before the path is handed out.
        if (!doc.is_null()) std::ofstream(dir_ / file_) << doc.dump();
        return dir_ / file_;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    std::string file_;
};

// Returns the positions of the first mesh by value, since the model is released on return. A
// failed load is recorded as a test failure and gives an empty list.
std::vector<Vec3> positions(const fs::path& p) {
    std::string error;
    ModelPtr m = Model::loadFile(p.string(), error);
    EXPECT_TRUE(m) << error;
    if (!m || m->meshes.empty()) return {};
    return m->meshes[0].mesh->positions;
}

void expectSame(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    // The loop indexes both lists, so their sizes have to agree first. ASSERT leaves just this
    // helper; the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "vertex " << i;
}

TEST(GltfSparse, SparseValuesOverTheViewAndOverZeros) {
    const std::vector<Vec3> dense = positions(kSimpleSkin / "SimpleSkin.gltf");
    // The changes below rely on this count: vertices 3 and 7 must exist, and the second block
    // lists all ten indices.
    ASSERT_EQ(dense.size(), 10u);
    // Over the view: vertices 3 and 7 moved; the same change made in the buffer reads alike.
    {
        Copy sparse(kSimpleSkin, "SimpleSkin.gltf");
        // Two positions in a row: the first three floats are for vertex 3, the last three for
        // vertex 7, in the order of the indices below.
        const std::vector<float> moved = {0.25f, 1.5f, 0.0f, -0.75f, 0.5f, 0.0f};
        sparse.doc["accessors"][1]["sparse"] = {
            {"count", 2},
            {"indices", {{"bufferView", sparse.addView(bytesOf(std::vector<std::uint16_t>{3, 7}))}, {"componentType", 5123}}},
            {"values", {{"bufferView", sparse.addView(bytesOf(moved))}}}};
        Copy edited(kSimpleSkin, "SimpleSkin.gltf");
        std::vector<unsigned char> geometry = rawgltf::readBytes(kSimpleSkin / "skinGeometry.bin");
        // The positions start at byte 48 and take 12 bytes each, so vertex 3 lies at 84 and vertex
        // 7 at 132.
        std::memcpy(&geometry[48 + 3 * 12], &moved[0], 12);
        std::memcpy(&geometry[48 + 7 * 12], &moved[3], 12);
        std::ofstream(edited.dir() / "skinGeometry.bin", std::ios::binary).write((const char*)geometry.data(), std::streamsize(geometry.size()));
        const std::vector<Vec3> got = positions(sparse.path());
        expectSame(got, positions(edited.path()));
        // Guards against both readings missing the change in the same way: vertex 3 must have
        // moved, and vertex 4, which the sparse part does not name, must not have.
        EXPECT_NE(got[3], dense[3]);
        EXPECT_EQ(got[4], dense[4]);
    }
    // Over zeros: no view at all, every element given by the sparse values (the file's own).
    {
        Copy sparse(kSimpleSkin, "SimpleSkin.gltf");
        std::vector<std::uint8_t> all(10);
        for (std::uint8_t i = 0; i < 10; ++i) all[i] = i;
        // This reference stays valid while addView runs, because addView appends to the buffers
        // and views and leaves the accessors array alone.
        json& a = sparse.doc["accessors"][1];
        a["sparse"] = {{"count", 10},
                       {"indices", {{"bufferView", sparse.addView(all)}, {"componentType", 5121}}},
                       {"values", {{"bufferView", 1}}}};
        // View 1 now serves as the source of the sparse values, and without a view of its own the
        // accessor starts as zeros. All ten elements are then replaced, so the result must equal
        // the original; a reader that skipped the sparse part would give zeros.
        a.erase("bufferView");
        expectSame(positions(sparse.path()), dense);
    }
}

TEST(GltfSparse, ASharedModelsPositionsAsSparseOverZeros) {
    const fs::path box = kShared / "Box/glTF";
    if (!fs::exists(box / "Box.gltf")) GTEST_SKIP() << box << " is not here (outside the repository)";
    const std::vector<Vec3> dense = positions(box / "Box.gltf");
    Copy sparse(box, "Box.gltf");
    const int position = sparse.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
    json& a = sparse.doc["accessors"][size_t(position)];
    const unsigned count = a["count"];
    std::vector<std::uint32_t> all(count);
    for (unsigned i = 0; i < count; ++i) all[i] = i;
    // View and offset are read before they are erased from the accessor below, since the sparse
    // values take them over. A missing byteOffset means 0.
    const int view = a["bufferView"];
    const unsigned offset = a.value("byteOffset", 0u);
    a["sparse"] = {{"count", count},
                   {"indices", {{"bufferView", sparse.addView(bytesOf(all))}, {"componentType", 5125}}},
                   {"values", {{"bufferView", view}, {"byteOffset", offset}}}};
    a.erase("bufferView");
    a.erase("byteOffset");
    expectSame(positions(sparse.path()), dense);
}

// Each change of a real model is refused, naming the file, the element and the fault.
TEST(GltfRefusals, EachNamesTheFileTheElementAndTheFault) {
    // One change to the model and what its error must say. Several expected pieces are used where
    // the text between them is not fixed; absent lists words that would show the wrong fault or
    // repeat the bad data.
    struct Case {
        const char* what;
        std::function<void(Copy&)> change;
        std::vector<std::string> expected;  // all in the error
        std::vector<std::string> absent = {};
    };
    // Long enough that an error quoting the data would break the limit of 400 characters checked
    // below.
    const std::string garbage(200000, '*');
    const Case cases[] = {
        {"a missing buffer", [](Copy& c) { c.doc["buffers"][2]["uri"] = "gone.bin"; },
         {"buffers[2] (\"gone.bin\"): the file is missing"}, {"outside"}},
        {"a buffer outside the folder", [](Copy& c) { c.doc["buffers"][0]["uri"] = "../../../../etc/hostname"; },
         {"buffers[0] (\"../../../../etc/hostname\"): lies outside the model's folder"}},
        {"a buffer file shorter than its length", [](Copy& c) { c.doc["buffers"][1]["byteLength"] = 99999; },
         {"buffers[1] (\"skinningData.bin\"): the file has 320 bytes; byteLength says 99999"}},
        {"bad base64",
         [&](Copy& c) {
             // The four characters before the garbage are valid base64, so the first bad one is at
             // position 4, counted from 0. The model has four buffers of its own, which makes this
             // one buffers[4].
             c.doc["buffers"].push_back({{"uri", "data:application/octet-stream;base64,QUJD" + garbage}, {"byteLength", 3}});
         },
         {"buffers[4]: its base64 data is damaged at character 4"}, {"***"}},
        {"an unknown component type", [](Copy& c) { c.doc["accessors"][3]["componentType"] = 5130; },
         {"accessors[3].componentType: 5130 is not a glTF component type"}},
        {"a component type not read where it is used", [](Copy& c) { c.doc["accessors"][1]["componentType"] = 5121; },
         {"meshes[0].primitives[0].attributes.POSITION (accessors[1])", "unsigned byte components"}},
        {"an element type not read", [](Copy& c) { c.doc["accessors"][1]["type"] = "MAT2"; },
         {"attributes.POSITION (accessors[1]).type", "MAT2 and MAT3"}},
        {"a view past its buffer that no accessor reads",
         [](Copy& c) { c.doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 100}, {"byteLength", 500}}); },
         {"bufferViews[", "lie past the end of buffers[0] (168 bytes)"}},
        {"a view of no buffer", [](Copy& c) { c.doc["bufferViews"].push_back({{"buffer", 9}, {"byteLength", 4}}); },
         {".buffer: buffer 9 is out of range"}},
        {"a sparse index past the accessor",
         [](Copy& c) {
             c.doc["accessors"][1]["sparse"] = {
                 {"count", 1},
                 {"indices", {{"bufferView", c.addView(bytesOf(std::vector<std::uint16_t>{40}))}, {"componentType", 5123}}},
                 {"values", {{"bufferView", c.addView(std::vector<unsigned char>(12, 0))}}}};
         },
         {"(accessors[1]).sparse.indices", "index 0 is 40, past the accessor's 10 elements"}},
        {"sparse values past their view",
         [](Copy& c) {
             // Two positions of three floats need 24 bytes, and the view of values holds 12. The
             // indices 1 and 2 are in range, so the fault lies in the values alone.
             c.doc["accessors"][1]["sparse"] = {
                 {"count", 2},
                 {"indices", {{"bufferView", c.addView(bytesOf(std::vector<std::uint16_t>{1, 2}))}, {"componentType", 5123}}},
                 {"values", {{"bufferView", c.addView(std::vector<unsigned char>(12, 0))}}}};
         },
         {"(accessors[1]).sparse.values", "2 elements from byte 0 reach past the end of bufferViews["}},
    };
    // The working folder belongs to the whole process, so it has to be put back for whatever runs
    // next.
    const fs::path before = fs::current_path();
    for (const Case& c : cases)
        for (bool elsewhere : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (elsewhere ? ", from another working folder" : ""));
            // A fresh copy in each pass keeps one case's change from adding to another's.
            Copy copy(kSimpleSkin, "SimpleSkin.gltf");
            c.change(copy);
            const fs::path file = copy.path();
            fs::current_path(elsewhere ? fs::temp_directory_path() : copy.dir());
            std::string error;
            // From elsewhere the full path is used, in the model's own folder the bare name. The
            // last argument is the same in both, and the error must begin with it either way.
            ModelPtr m = Model::loadFile(elsewhere ? file.string() : "SimpleSkin.gltf", error, "SimpleSkin.gltf");
            // Restored before the checks and before the copy's destructor removes the folder,
            // which may be the current one until now.
            fs::current_path(before);
            EXPECT_FALSE(m);
            // Searching backwards from position 0 can match at the very start and nowhere else, so
            // this tests for a prefix.
            EXPECT_EQ(error.rfind("SimpleSkin.gltf: ", 0), 0u) << error;
            for (const std::string& e : c.expected) EXPECT_NE(error.find(e), std::string::npos) << error;
            for (const std::string& e : c.absent) EXPECT_EQ(error.find(e), std::string::npos) << error;
            EXPECT_LT(error.size(), 400u) << error.substr(0, 400);
        }
}

// A real .glb cut short anywhere says it is truncated, with the lengths.
TEST(GltfRefusals, ATruncatedGlbSaysSoWithItsLengths) {
    const fs::path duck = kShared / "Duck/glTF-Binary/Duck.glb";
    if (!fs::exists(duck)) GTEST_SKIP() << duck << " is not here (outside the repository)";
    const std::vector<unsigned char> whole = rawgltf::readBytes(duck);
    // The cuts fall inside the 12-byte header of a .glb, shortly after it, halfway through, and
    // one byte before the end.
    for (size_t keep : {size_t(10), size_t(100), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(keep);
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + long(keep));
        std::string error;
        EXPECT_FALSE(Model::parse(cut, "Duck.glb", "", error));
        EXPECT_EQ(error.rfind("Duck.glb: a truncated .glb: ", 0), 0u) << error;
        // The number of bytes actually present must be in the message.
        EXPECT_NE(error.find(std::to_string(keep)), std::string::npos) << error;
    }
    std::string error;
    // The uncut bytes must load, which shows that the refusals above come from the cutting and not
    // from the model.
    EXPECT_TRUE(Model::parse(whole, "Duck.glb", "", error)) << error;
}

}  // namespace
