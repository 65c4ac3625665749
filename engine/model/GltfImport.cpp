// glTF 2.0 to Model: tinygltf parses the file and its buffers; everything read from it is checked
// here before it is used, so no index or byte range of the file is trusted.
//
// Sections: file access confined to one folder; accessors (every index and byte range checked);
// space (glTF's right-handed frame to the engine's left-handed one); the build (meshes,
// materials, textures, skins, nodes, clips).
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

#include "model/Model.h"
#include "assets/Assets.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// A fault found while building: the element and what is wrong with it. Caught once, at the top.
struct Fault {
    // Already in its final form, "element: what"; parse only puts the model's source in front.
    std::string message;
};

// Throwing spares every build step an error result to pass on. Reader and Builder both end here,
// so they may only run inside the try of parse that catches Fault.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw Fault{where + ": " + what}; }

// at("nodes", 3) gives "nodes[3]", the way messages name an element.
std::string at(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// ---- file access confined to one folder -----------------------------------------------------

struct Confinement {
    // Must be canonical already, as parse makes it: inside compares it name by name and does not
    // resolve it again.
    fs::path folder;  // empty: no external files at all
    // Resolves links and ".." first, then looks at the path relative to the folder. With the
    // folder /m, /m/tex/a.png becomes tex/a.png and passes, while /n/a.png becomes ../n/a.png and
    // is refused. weakly_canonical accepts a path whose end does not exist, so a missing file can
    // be judged too.
    bool inside(const std::string& file) const {
        if (folder.empty()) return false;
        std::error_code ec;
        const fs::path p = fs::weakly_canonical(fs::path(file), ec);
        if (ec) return false;
        const auto rel = p.lexically_relative(folder);
        return !rel.empty() && *rel.begin() != "..";
    }
};

// A file outside the folder (any file, for a model read from memory without one) "exists", so
// that the read refuses it by name, and the disk is never looked at for it.
// tinygltf looks for a file beside the model and then in the working folder ("./name"): that
// second look is not made, so that a missing file is reported as missing, not as outside.
bool fileExists(const std::string& file, void* user) {
    const auto* c = static_cast<const Confinement*>(user);
    if (file.rfind("./", 0) == 0 && !c->folder.empty()) return false;
    if (!c->inside(file)) return true;
    // With an error code the query answers false on a failure instead of throwing through the
    // parser.
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

// Returned as it came, without expanding variables or a home folder, so the path that is checked
// is the path that is opened.
std::string expandPath(const std::string& file, void*) { return file; }

bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& file, void* user) {
    auto* c = static_cast<Confinement*>(user);
    // The check is made again here because fileExists answers yes for a file outside: this is the
    // place where such a file is refused by name.
    if (!c->inside(file)) {
        if (err)
            *err += "\"" + file + (c->folder.empty() ? "\": the model has no folder to read files from\n"
                                                   : "\" lies outside the model's folder\n");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (err) *err += "cannot read \"" + file + "\"\n";
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    // The callback table has a slot for writing; filling it with a refusal keeps the parser's own
    // writer out.
    if (err) *err += "models are never written\n";
    return false;
}

// Images are read by the engine's texture reader; the outcome of each is kept by index and
// looked at after the parse, so that a bad image is reported as the image it is. Only the header
// is read here: the pixels are decoded when something first asks for them (a headless run never
// does), and a body broken past its header is reported then, naming the model and the image.
struct ImageSink {
    std::string source;
    // Each call of decodeImage files its index in one of the two maps. An index in neither was not
    // handed to decodeImage, which textures() reports as an unreadable image.
    std::map<int, TexturePtr> decoded;
    std::map<int, std::string> faults;
};

bool decodeImage(tinygltf::Image* image, const int index, std::string*, std::string*, int, int,
                 const unsigned char* bytes, int size, void* user) {
    auto* sink = static_cast<ImageSink*>(user);
    std::string error;
    std::string origin = sink->source + ": images[" + std::to_string(index) + "]";
    // A data URI is left out of the name, as it would put the whole encoded image into every
    // message.
    if (!image->uri.empty() && image->uri.rfind("data:", 0) != 0) origin += " (\"" + image->uri + "\")";
    // The bytes are copied into a vector of their own, so the texture does not lean on the
    // parser's memory. An empty image skips the reader and leaves error empty, which becomes "no
    // image data" below.
    TexturePtr t = size > 0 ? Texture2D::encoded(std::vector<unsigned char>(bytes, bytes + size), std::move(origin), error)
                            : nullptr;
    if (t) {
        sink->decoded[index] = t;
        image->width = t->width();
        image->height = t->height();
    } else {
        sink->faults[index] = error.empty() ? "no image data" : error;
    }
    // True even for a bad image: false would stop the parse with the parser's message, before
    // textures() can name the image.
    return true;
}

// ---- accessors --------------------------------------------------------------------------------

int componentSize(int type) {
    // 0 marks a type that is not read. Reader::read turns it into a fault, so the code after that
    // check can count on a real size.
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

int componentCount(int type) {
    // 0 marks a shape that is not read; Reader::read refuses it before dense divides by the width.
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;  // MAT2 and MAT3 carry padding rules no attribute here needs
    }
}

const char* componentName(int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: return "byte";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return "unsigned byte";
    case TINYGLTF_COMPONENT_TYPE_SHORT: return "short";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return "unsigned short";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return "unsigned int";
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return "float";
    default: return "unknown";
    }
}

// What an accessor may hold where it is used.
struct Expect {
    std::vector<int> types;       // TINYGLTF_TYPE_*
    std::vector<int> components;  // TINYGLTF_COMPONENT_TYPE_*
    // Scales integers even when the accessor does not carry its own normalized flag; floats are
    // not touched by it.
    bool normalizedInts = false;  // integer components are normalised to [0, 1] or [-1, 1]
};

// An accessor read out as doubles, `width` a element, after every bounds check.
struct Table {
    // Elements, not numbers: data holds count * width entries, one element after another.
    size_t count = 0;
    int width = 0;
    // The type the file stored. The data itself is in doubles, which hold every float and every
    // 32-bit index exactly, so one table serves positions and indices alike.
    int component = 0;
    std::vector<double> data;
    // Not bounds-checked: the caller keeps element below count and c below width. With width 3,
    // get(2, 1) is data[7].
    double get(size_t element, int c) const { return data[element * size_t(width) + size_t(c)]; }
};

// Turns an accessor's index into a Table. read checks the description, dense fetches the plain
// elements, substitute lays sparse ones over them, and both obtain their bytes through span, which
// does the range checks. It keeps only a reference, so the parsed model must outlive it.
class Reader {
public:
    Reader(const tinygltf::Model& m) : m_(m) {}

    // The checks go from the index to the component type, the shape and then what the caller
    // accepts, so a fault names the first thing wrong. `where` is the place that uses the
    // accessor, which puts both the user and the accessor into the message.
    Table read(int index, const std::string& where, const Expect& ex) const {
        if (index < 0 || size_t(index) >= m_.accessors.size())
            fail(where, "accessor " + std::to_string(index) + " is out of range (the file has " +
                            std::to_string(m_.accessors.size()) + ")");
        const tinygltf::Accessor& a = m_.accessors[size_t(index)];
        const std::string self = where + " (" + at("accessors", size_t(index)) + ")";
        const int width = componentCount(a.type);
        const int size = componentSize(a.componentType);
        if (size == 0) fail(self + ".componentType", std::to_string(a.componentType) + " is not a component type this importer reads");
        if (width == 0) fail(self + ".type", "element type " + std::to_string(a.type) + " is not one this importer reads (MAT2 and MAT3 are not)");
        if (std::find(ex.types.begin(), ex.types.end(), a.type) == ex.types.end())
            fail(self, "holds " + std::to_string(width) + " components an element, not what is used here");
        if (std::find(ex.components.begin(), ex.components.end(), a.componentType) == ex.components.end())
            fail(self, std::string("holds ") + componentName(a.componentType) + " components, not what is used here");
        // Dense first, since it sizes the table that the sparse elements are written into.
        Table t = dense(a, self, width, size, ex);
        if (a.sparse.isSparse) substitute(t, a, self, size, ex);
        return t;
    }

private:
    // The bytes `count` elements of `elementSize` bytes, `stride` apart from `offset` in the view,
    // take: checked against the view and the view against its buffer. The first byte's address.
    const unsigned char* span(int viewIndex, size_t offset, size_t count, size_t elementSize, size_t stride,
                              const std::string& self) const {
        if (viewIndex < 0 || size_t(viewIndex) >= m_.bufferViews.size())
            fail(self, "bufferView " + std::to_string(viewIndex) + " is out of range (the file has " +
                           std::to_string(m_.bufferViews.size()) + ")");
        const tinygltf::BufferView& v = m_.bufferViews[size_t(viewIndex)];
        const std::string view = at("bufferViews", size_t(viewIndex));
        if (v.buffer < 0 || size_t(v.buffer) >= m_.buffers.size())
            fail(view, "buffer " + std::to_string(v.buffer) + " is out of range");
        const std::vector<unsigned char>& bytes = m_.buffers[size_t(v.buffer)].data;
        // Compared by subtraction, as offset plus length could wrap around for huge values. In a
        // buffer of 100 bytes, offset 90 leaves 10, so a length of 11 fails.
        if (v.byteOffset > bytes.size() || v.byteLength > bytes.size() - v.byteOffset)
            fail(view, "bytes " + std::to_string(v.byteOffset) + " to " + std::to_string(v.byteOffset + v.byteLength) +
                           " lie past the end of " + at("buffers", size_t(v.buffer)) + " (" +
                           std::to_string(bytes.size()) + " bytes)");
        // The last element needs its own size and not a whole stride: 3 elements of 12 bytes, 16
        // apart, take 2 * 16 + 12 = 44 bytes. An accessor without elements reads nothing and
        // passes at any offset.
        if (count > 0 && (offset > v.byteLength || (count - 1) * stride + elementSize > v.byteLength - offset))
            fail(self, std::to_string(count) + " elements from byte " + std::to_string(offset) + " reach past the end of " +
                           view + " (" + std::to_string(v.byteLength) + " bytes)");
        // Points into the model's buffer and owns nothing.
        return bytes.data() + v.byteOffset + offset;
    }

    // Reads element i's components from p (`width` components of `component` type).
    static void decodeElement(const unsigned char* p, int component, int width, bool norm, double* out) {
        // The components of one element lie side by side; a stride applies between elements and is
        // the caller's business.
        const size_t size = size_t(componentSize(component));
        for (int c = 0; c < width; ++c, p += size) {
            double x = 0;
            switch (component) {
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                std::int8_t b;
                std::memcpy(&b, p, 1);
                // The signed range has one more negative value: -128 / 127 is about -1.008, so it
                // is raised to -1, the same result as for -127.
                x = norm ? std::max(double(b) / 127.0, -1.0) : b;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: x = norm ? p[0] / 255.0 : p[0]; break;
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v;
                // Copied bytewise, because an offset from the file need not be aligned for the
                // type, and reading through a cast pointer would then be undefined.
                std::memcpy(&v, p, 2);
                x = norm ? std::max(double(v) / 32767.0, -1.0) : v;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                x = norm ? v / 65535.0 : v;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t u;
                std::memcpy(&u, p, 4);
                // norm has no effect here: the uses that ask for fractions do not accept unsigned
                // ints.
                x = u;
                break;
            }
            // This is the float case: read and substitute have refused other types before any
            // element is decoded.
            default: {
                float f;
                std::memcpy(&f, p, 4);
                x = f;
            }
            }
            out[c] = x;
        }
    }

    // Sparse values over the dense ones (or over zeros): `count` indices into the accessor, each
    // with its element, both tightly packed in views of their own.
    void substitute(Table& t, const tinygltf::Accessor& a, const std::string& self, int size, const Expect& ex) const {
        const std::string where = self + ".sparse";
        const auto& sp = a.sparse;
        // At least one and at most as many as the accessor has, since an element can be replaced
        // only once.
        if (sp.count < 1 || size_t(sp.count) > t.count)
            fail(where + ".count", std::to_string(sp.count) + " for an accessor of " + std::to_string(t.count) + " elements");
        const size_t n = size_t(sp.count);
        const int indexType = sp.indices.componentType;
        if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            fail(where + ".indices.componentType", std::to_string(indexType) + " (indices are unsigned bytes, shorts or ints)");
        // These offsets are signed in tinygltf; a negative one would turn into a huge number in
        // the casts below.
        if (sp.indices.byteOffset < 0 || sp.values.byteOffset < 0) fail(where, "a negative byte offset");
        const size_t indexSize = size_t(componentSize(indexType));
        const unsigned char* indices =
            span(sp.indices.bufferView, size_t(sp.indices.byteOffset), n, indexSize, indexSize, where + ".indices");
        const size_t element = size_t(t.width) * size_t(size);
        const unsigned char* values = span(sp.values.bufferView, size_t(sp.values.byteOffset), n, element, element, where + ".values");
        // The same rule as in dense, so replaced elements and those left alone are on one scale.
        const bool norm = ex.normalizedInts || a.normalized;
        // Lies before index 0, so the first index passes the order test. From then on each must be
        // greater than the last, which rules out duplicates as well.
        double previous = -1;
        for (size_t i = 0; i < n; ++i) {
            double index = 0;
            decodeElement(indices + i * indexSize, indexType, 1, false, &index);
            // Has to come before decodeElement, which writes straight into the table: index 5 at
            // width 3 fills data[15] to data[17].
            if (index >= double(t.count))
                fail(where + ".indices", "index " + std::to_string(i) + " is " + std::to_string(std::uint64_t(index)) +
                                              ", past the accessor's " + std::to_string(t.count) + " elements");
            if (index <= previous)
                fail(where + ".indices", "index " + std::to_string(i) + " (" + std::to_string(std::uint64_t(index)) +
                                              ") does not come after the one before it");
            previous = index;
            decodeElement(values + i * element, a.componentType, t.width, norm, &t.data[size_t(index) * size_t(t.width)]);
        }
    }

    Table dense(const tinygltf::Accessor& a, const std::string& self, int width, int size, const Expect& ex) const {
        Table t;
        t.count = a.count;
        t.width = width;
        t.component = a.componentType;
        // Limits a table to 2^24 numbers, which is 5,592,405 elements of three or 1,048,576
        // matrices. An all-zero accessor needs this most, as it has no bytes in the file that
        // would bound its count. Dividing the limit avoids a product that could overflow.
        if (a.count > (size_t(1) << 24) / size_t(width)) fail(self, "holds " + std::to_string(a.count) + " elements, too many");
        if (a.bufferView < 0) {  // all zeros, as the format says
            t.data.assign(a.count * size_t(width), 0.0);
            return t;
        }
        const size_t element = size_t(width) * size_t(size);
        std::size_t stride = element;
        // A view index past the end is passed over here and reported by span, which makes that
        // check for sparse views too.
        if (size_t(a.bufferView) < m_.bufferViews.size()) {
            const tinygltf::BufferView& v = m_.bufferViews[size_t(a.bufferView)];
            // Stride 0 means that elements follow each other directly. Interleaved views give
            // their own, and it may not be shorter than an element, or neighbours would overlap.
            stride = v.byteStride ? v.byteStride : element;
            if (stride < element)
                fail(at("bufferViews", size_t(a.bufferView)), "its stride " + std::to_string(stride) + " is shorter than an element");
        }
        const unsigned char* base = span(a.bufferView, a.byteOffset, a.count, element, stride, self);
        // Only now, with the bytes known to be there, is room made for them.
        t.data.assign(a.count * size_t(width), 0.0);
        const bool norm = ex.normalizedInts || a.normalized;
        for (size_t i = 0; i < a.count; ++i) decodeElement(base + i * stride, a.componentType, width, norm, &t.data[i * size_t(width)]);
        return t;
    }

    const tinygltf::Model& m_;
};

// Positions and normals, and also the keys of translation and scale channels.
const Expect kFloatVec3{{TINYGLTF_TYPE_VEC3}, {TINYGLTF_COMPONENT_TYPE_FLOAT}};
const Expect kTexcoord{{TINYGLTF_TYPE_VEC2},
                       {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                       true};
const Expect kColor{{TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4},
                    {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                     TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                    true};
// Joint numbers are indices into a skin, so they are not scaled to fractions.
const Expect kJoints{{TINYGLTF_TYPE_VEC4},
                     {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT}};
const Expect kWeights{{TINYGLTF_TYPE_VEC4},
                      {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                       TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                      true};
const Expect kIndices{{TINYGLTF_TYPE_SCALAR},
                      {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                       TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT}};
const Expect kMatrices{{TINYGLTF_TYPE_MAT4}, {TINYGLTF_COMPONENT_TYPE_FLOAT}};
const Expect kTimes{{TINYGLTF_TYPE_SCALAR}, {TINYGLTF_COMPONENT_TYPE_FLOAT}};

// ---- space: glTF's right-handed frame to the engine's left-handed one, by mirroring X --------

Vec3 mirror(Vec3 v) { return {-v.x, v.y, v.z}; }
// A turn about X looks the same in a mirror across X, while turns about Y and Z change direction:
// 30 degrees about Y becomes -30. The constructor takes w first.
Quat mirror(Quat q) { return Quat(q.w, q.x, -q.y, -q.z); }
// The change of frame for a matrix. s is its own inverse, so it stands on both sides: the
// translation's x changes sign, while the scale along x is flipped twice and stays.
Mat4 mirror(const Mat4& m) {
    Mat4 s(1.0f);
    s[0][0] = -1.0f;
    return s * m * s;
}

bool finite(double x) { return std::isfinite(x); }

// Needed because NaN slips through ordinary comparisons and would spread into bounds and poses.
// The slot is turned back into an element for the message: with width 3, slot 7 lies in element 2.
void checkFinite(const Table& t, const std::string& where) {
    for (size_t i = 0; i < t.data.size(); ++i)
        if (!finite(t.data[i]))
            fail(where, "element " + std::to_string(i / size_t(t.width)) + " is not a finite number");
}

// ---- the build ---------------------------------------------------------------------------------

class Builder {
public:
    // The model, the images and the result are held by reference and must outlive the builder; r_
    // reads the same model.
    Builder(const tinygltf::Model& m, ImageSink& images, Model& out) : m_(m), r_(m), images_(images), out_(out) {}

    // The order is part of the checks. Materials look up textures, primitives look up materials,
    // nodes look up meshes and skins, drawMeshes needs the nodes' choices, and channels need the
    // nodes. A fault in any step leaves the result half filled, and parse then throws it away.
    void run() {
        views();
        textures();
        materials();
        meshes();
        skins();
        nodes();
        drawMeshes();
        animations();
    }

private:
    // Every view lies within its buffer, whether or not anything reads it.
    void views() {
        for (size_t i = 0; i < m_.bufferViews.size(); ++i) {
            const tinygltf::BufferView& v = m_.bufferViews[i];
            if (v.buffer < 0 || size_t(v.buffer) >= m_.buffers.size())
                fail(at("bufferViews", i) + ".buffer", "buffer " + std::to_string(v.buffer) + " is out of range (the file has " +
                                                           std::to_string(m_.buffers.size()) + ")");
            const size_t size = m_.buffers[size_t(v.buffer)].data.size();
            if (v.byteOffset > size || v.byteLength > size - v.byteOffset)
                fail(at("bufferViews", i), "bytes " + std::to_string(v.byteOffset) + " to " +
                                               std::to_string(v.byteOffset + v.byteLength) + " lie past the end of " +
                                               at("buffers", size_t(v.buffer)) + " (" + std::to_string(size) + " bytes)");
        }
    }

    void textures() {
        // All images are settled before any texture is made, so the lookup of a decoded image in
        // the second loop cannot miss.
        for (size_t i = 0; i < m_.images.size(); ++i) {
            const tinygltf::Image& img = m_.images[i];
            const std::string where = at("images", i) + (img.uri.empty() || img.uri.rfind("data:", 0) == 0
                                                             ? std::string()
                                                             : " (\"" + img.uri + "\")");
            auto bad = images_.faults.find(int(i));
            if (bad != images_.faults.end()) fail(where, bad->second);
            if (!images_.decoded.count(int(i))) fail(where, "the image could not be read");
        }
        for (size_t i = 0; i < m_.textures.size(); ++i) {
            const tinygltf::Texture& tx = m_.textures[i];
            const std::string where = at("textures", i);
            if (tx.source < 0 || size_t(tx.source) >= m_.images.size())
                fail(where + ".source", "image " + std::to_string(tx.source) + " is out of range");
            // A copy for each texture: two textures may share an image and still differ in name
            // and sampler, and setting those must not reach the other.
            auto t = std::make_shared<Texture2D>(*images_.decoded.at(tx.source));
            t->name = tx.name.empty() ? m_.images[size_t(tx.source)].name : tx.name;
            // Without a sampler the copy keeps the settings it came with.
            if (tx.sampler >= 0) {
                if (size_t(tx.sampler) >= m_.samplers.size())
                    fail(where + ".sampler", "sampler " + std::to_string(tx.sampler) + " is out of range");
                const tinygltf::Sampler& s = m_.samplers[size_t(tx.sampler)];
                // Mirrored repeat also becomes Repeat, and the one wrap mode is taken from the S
                // direction.
                t->wrap = s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE ? TextureWrap::Clamp : TextureWrap::Repeat;
                t->filter = s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST ? TextureFilter::Nearest : TextureFilter::Linear;
                // Only the two plain minifying filters turn mipmaps off; a sampler that does not
                // name a filter gets them, and Linear above.
                t->mipmaps = s.minFilter != TINYGLTF_TEXTURE_FILTER_NEAREST && s.minFilter != TINYGLTF_TEXTURE_FILTER_LINEAR;
            }
            out_.textures.push_back(std::move(t));
        }
    }

    void materials() {
        std::string ignored;
        // The error text is dropped on purpose: without this shader the materials start from a
        // default Material and the model still loads.
        const MaterialPtr base = Material::shared("shaders/lit.glsl", ignored);
        for (size_t i = 0; i < m_.materials.size(); ++i) {
            const tinygltf::Material& src = m_.materials[i];
            // A copy of the shared material, so the colour and texture set below stay with this
            // model.
            auto mat = base ? std::make_shared<Material>(*base) : std::make_shared<Material>();
            mat->name = src.name.empty() ? at("materials", i) : src.name;
            const auto& f = src.pbrMetallicRoughness.baseColorFactor;
            Vec4 color(1.0f);
            // Components the file does not give stay at 1, opaque white.
            for (size_t c = 0; c < 4 && c < f.size(); ++c) {
                if (!finite(f[c])) fail(at("materials", i) + ".pbrMetallicRoughness.baseColorFactor", "not a number");
                color[int(c)] = float(f[c]);
            }
            mat->setColor("_Color", color);
            const int tex = src.pbrMetallicRoughness.baseColorTexture.index;
            if (tex >= 0) {
                // out_.textures has one entry for each texture of the file, in order, so the
                // file's index can be used directly.
                if (size_t(tex) >= out_.textures.size())
                    fail(at("materials", i) + ".pbrMetallicRoughness.baseColorTexture",
                         "texture " + std::to_string(tex) + " is out of range");
                mat->setTexture("_MainTex", out_.textures[size_t(tex)]);
            }
            out_.materials.push_back(std::move(mat));
        }
    }

    void meshes() {
        for (size_t mi = 0; mi < m_.meshes.size(); ++mi) {
            const tinygltf::Mesh& src = m_.meshes[mi];
            ModelMesh mm;
            mm.name = src.name.empty() ? at("meshes", mi) : src.name;
            auto mesh = std::make_shared<Mesh>();
            mesh->name = mm.name;
            if (src.primitives.empty()) fail(at("meshes", mi), "has no primitives");
            // A channel is kept only when every primitive has it, so the lists stay one per vertex.
            bool uv = true, color = true, skin = true, normal = true;
            for (const auto& p : src.primitives) {
                // One primitive without the attribute drops it for the whole mesh: of two
                // primitives where only one has texture coordinates, neither keeps them.
                uv &= p.attributes.count("TEXCOORD_0") != 0;
                color &= p.attributes.count("COLOR_0") != 0;
                skin &= p.attributes.count("JOINTS_0") != 0 && p.attributes.count("WEIGHTS_0") != 0;
                normal &= p.attributes.count("NORMAL") != 0;
            }
            for (size_t pi = 0; pi < src.primitives.size(); ++pi)
                primitive(src.primitives[pi], at("meshes", mi) + "." + at("primitives", pi), *mesh, mm, uv, color, skin);
            // One primitive without normals is enough, since the list would then be shorter than
            // the positions.
            if (!normal) mesh->recalculateNormals();
            mesh->markChanged();
            mm.mesh = std::move(mesh);
            // Only reads and checks the list; the meshes it names may not exist yet.
            mm.lods = lodsOf(src, mi);
            out_.meshes.push_back(std::move(mm));
        }
        // The stand-ins, once every mesh is there: as many parts as the mesh, and bone weights
        // when it has them.
        for (size_t mi = 0; mi < out_.meshes.size(); ++mi) {
            ModelMesh& mm = out_.meshes[mi];
            for (const auto& [index, below] : mm.lods) {
                const std::string where = at("meshes", mi) + ".extras.lods";
                const Mesh& lod = *out_.meshes[size_t(index)].mesh;
                if (lod.subMeshes.size() != mm.mesh->subMeshes.size())
                    fail(where, "stand-in " + at("meshes", size_t(index)) + " has " +
                                    std::to_string(lod.subMeshes.size()) + " primitives, not " +
                                    std::to_string(mm.mesh->subMeshes.size()));
                if (lod.boneWeights.empty() != mm.mesh->boneWeights.empty())
                    fail(where, "stand-in " + at("meshes", size_t(index)) + (lod.boneWeights.empty() ? " lacks" : " has") +
                                    " the bone weights the mesh " + (lod.boneWeights.empty() ? "has" : "lacks"));
                mm.mesh->lods.push_back({below, out_.meshes[size_t(index)].mesh});
            }
        }
    }

    // A mesh's "lods" extra: [{"mesh": index, "belowPixels": number}, ...].
    std::vector<std::pair<int, float>> lodsOf(const tinygltf::Mesh& src, size_t mi) {
        std::vector<std::pair<int, float>> out;
        if (!src.extras.IsObject() || !src.extras.Has("lods")) return out;
        const std::string where = at("meshes", mi) + ".extras.lods";
        const tinygltf::Value& list = src.extras.Get("lods");
        if (!list.IsArray()) fail(where, "is not a list");
        for (size_t i = 0; i < list.ArrayLen(); ++i) {
            const tinygltf::Value& e = list.Get(int(i));
            const std::string here = where + "[" + std::to_string(i) + "]";
            if (!e.IsObject() || !e.Has("mesh") || !e.Get("mesh").IsInt() || !e.Has("belowPixels") ||
                !e.Get("belowPixels").IsNumber())
                fail(here, "needs a mesh index (\"mesh\") and a pixel size (\"belowPixels\")");
            const int index = e.Get("mesh").GetNumberAsInt();
            const double below = e.Get("belowPixels").GetNumberAsDouble();
            // A mesh cannot stand in for itself, so its own index is refused along with those out
            // of range.
            if (index < 0 || size_t(index) >= m_.meshes.size() || size_t(index) == mi)
                fail(here, "mesh " + std::to_string(index) + " is not another mesh of the file (" +
                               std::to_string(m_.meshes.size()) + " meshes)");
            // Written as a negation so that NaN fails too.
            if (!(below > 0.0)) fail(here, "belowPixels is " + std::to_string(below) + " (more than 0)");
            out.emplace_back(index, float(below));
        }
        return out;
    }

    // Appends one primitive to the mesh: its vertices go behind those already there, its triangles
    // are shifted to match, and one sub-mesh and one material are added, so those two lists stay
    // in step. The three flags say which optional channels the whole mesh keeps.
    void primitive(const tinygltf::Primitive& p, const std::string& where, Mesh& mesh, ModelMesh& mm, bool uv,
                   bool color, bool skin) {
        // tinygltf leaves the mode negative when the file has none, and the format's default is
        // triangles.
        const int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
        if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN)
            fail(where + ".mode", "mode " + std::to_string(mode) + " draws points or lines; only triangles are read");
        // -1 for a missing attribute, an index Reader::read would refuse; so the optional ones are
        // asked for first.
        auto attr = [&](const char* name) -> int {
            auto it = p.attributes.find(name);
            return it == p.attributes.end() ? -1 : it->second;
        };
        const std::string attrs = where + ".attributes.";
        if (attr("POSITION") < 0) fail(attrs + "POSITION", "missing");
        const Table pos = r_.read(attr("POSITION"), attrs + "POSITION", kFloatVec3);
        checkFinite(pos, attrs + "POSITION");
        const size_t n = pos.count;
        // Taken before the new positions are added. If earlier primitives left 10 vertices, base
        // is 10 and this primitive's index 2 becomes 12.
        const size_t base = mesh.positions.size();
        // Each channel must have one element per position, or the lists of the mesh would drift
        // apart for the primitives that follow.
        auto sameCount = [&](const Table& t, const std::string& name) {
            if (t.count != n)
                fail(attrs + name, std::to_string(t.count) + " elements for " + std::to_string(n) + " positions");
        };
        for (size_t i = 0; i < n; ++i) mesh.positions.push_back(mirror(Vec3(pos.get(i, 0), pos.get(i, 1), pos.get(i, 2))));
        // Read whenever this primitive has normals, even if another one lacks them; meshes() then
        // has the normals of the whole mesh computed.
        if (attr("NORMAL") >= 0) {
            const Table nor = r_.read(attr("NORMAL"), attrs + "NORMAL", kFloatVec3);
            sameCount(nor, "NORMAL");
            checkFinite(nor, attrs + "NORMAL");
            for (size_t i = 0; i < n; ++i) mesh.normals.push_back(mirror(Vec3(nor.get(i, 0), nor.get(i, 1), nor.get(i, 2))));
        }
        if (uv) {
            const Table t = r_.read(attr("TEXCOORD_0"), attrs + "TEXCOORD_0", kTexcoord);
            sameCount(t, "TEXCOORD_0");
            checkFinite(t, attrs + "TEXCOORD_0");
            // v = 0 is the image's first row, as glTF has it and as textures are uploaded.
            for (size_t i = 0; i < n; ++i) mesh.uvs.push_back(Vec2(float(t.get(i, 0)), float(t.get(i, 1))));
        }
        if (color) {
            const Table t = r_.read(attr("COLOR_0"), attrs + "COLOR_0", kColor);
            sameCount(t, "COLOR_0");
            checkFinite(t, attrs + "COLOR_0");
            // Colours without alpha count as opaque.
            for (size_t i = 0; i < n; ++i)
                mesh.colors.push_back(Vec4(t.get(i, 0), t.get(i, 1), t.get(i, 2), t.width == 4 ? t.get(i, 3) : 1.0));
        }
        if (skin) {
            const Table j = r_.read(attr("JOINTS_0"), attrs + "JOINTS_0", kJoints);
            const Table w = r_.read(attr("WEIGHTS_0"), attrs + "WEIGHTS_0", kWeights);
            sameCount(j, "JOINTS_0");
            sameCount(w, "WEIGHTS_0");
            for (size_t i = 0; i < n; ++i) {
                BoneWeight bw;
                double sum = 0;
                for (int c = 0; c < 4; ++c) {
                    const double x = w.get(i, c);
                    // Takes the place of checkFinite here and refuses negative weights too, which
                    // could cancel others out in the sum.
                    if (!finite(x) || x < 0)
                        fail(attrs + "WEIGHTS_0", "vertex " + std::to_string(i) + " has the weight " + std::to_string(x));
                    sum += x;
                    // Which skin the number refers to depends on the node that draws the mesh, so
                    // it cannot be checked yet.
                    bw.bone[size_t(c)] = int(j.get(i, c));
                    bw.weight[size_t(c)] = float(x);
                }
                // Checked before the division below, and in a form that also catches NaN.
                if (!(sum > 1e-6)) fail(attrs + "WEIGHTS_0", "the weights of vertex " + std::to_string(i) + " sum to zero");
                // Brings the sum to 1: weights of 2, 1, 1 and 0 become 0.5, 0.25, 0.25 and 0.
                for (float& x : bw.weight) x = float(x / sum);
                mesh.boneWeights.push_back(bw);
            }
            // Kept for drawMeshes, where the skin is known. The mesh is added to out_.meshes only
            // after its last primitive, so the present size is the index it will get.
            jointUses_.push_back({int(out_.meshes.size()), attrs + "JOINTS_0", j});
        }
        // Indices, as triangles, re-wound for the mirrored space.
        std::vector<std::uint32_t> list;
        if (p.indices >= 0) {
            const Table t = r_.read(p.indices, where + ".indices", kIndices);
            list.reserve(t.count);
            for (size_t i = 0; i < t.count; ++i) {
                const double x = t.get(i, 0);
                // Measured against this primitive's own vertices: an index that reached into
                // another primitive of the mesh would be wrong even though it exists.
                if (x >= double(n))
                    fail(where + ".indices", "index " + std::to_string(i) + " is " + std::to_string(std::uint64_t(x)) +
                                                 ", past the " + std::to_string(n) + " vertices");
                list.push_back(std::uint32_t(x));
            }
        } else {
            // Without indices the vertices are used in the order they are stored.
            for (size_t i = 0; i < n; ++i) list.push_back(std::uint32_t(i));
        }
        std::vector<std::uint32_t> tris;
        if (mode == TINYGLTF_MODE_TRIANGLES) {
            // The message points at whichever list decided the number, the indices or the
            // positions.
            if (list.size() % 3 != 0)
                fail(where + (p.indices >= 0 ? ".indices" : ".attributes.POSITION"),
                     std::to_string(list.size()) + " is not a whole number of triangles");
            tris = list;
        } else {
            // Each entry from the third on closes a triangle, so fewer than three give none. A
            // strip 0 1 2 3 gives 0 1 2 and then 2 1 3: every second triangle swaps its first two
            // corners to keep one winding. A fan gives 0 1 2 and 0 2 3.
            for (size_t i = 2; i < list.size(); ++i) {
                if (mode == TINYGLTF_MODE_TRIANGLE_FAN) tris.insert(tris.end(), {list[0], list[i - 1], list[i]});
                else if (i % 2 == 0) tris.insert(tris.end(), {list[i - 2], list[i - 1], list[i]});
                else tris.insert(tris.end(), {list[i - 1], list[i - 2], list[i]});
            }
        }
        const std::uint32_t start = std::uint32_t(mesh.indices.size());
        // Mirroring X turned every triangle's winding around, and swapping the last two corners
        // turns it back. With base 10, the triangle 0 1 2 is stored as 10 12 11.
        for (size_t i = 0; i + 2 < tris.size(); i += 3)
            mesh.indices.insert(mesh.indices.end(), {std::uint32_t(base + tris[i]), std::uint32_t(base + tris[i + 2]),
                                                     std::uint32_t(base + tris[i + 1])});
        // Where this primitive's indices start in the shared list, and how many there are.
        mesh.subMeshes.push_back({start, std::uint32_t(mesh.indices.size()) - start});
        if (p.material >= 0 && size_t(p.material) >= out_.materials.size())
            fail(where + ".material", "material " + std::to_string(p.material) + " is out of range");
        // A primitive without a material keeps its negative index, so the list still has one entry
        // per sub-mesh.
        mm.materials.push_back(p.material);
    }

    void skins() {
        for (size_t si = 0; si < m_.skins.size(); ++si) {
            const tinygltf::Skin& src = m_.skins[si];
            const std::string where = at("skins", si);
            ModelSkin s;
            s.name = src.name;
            if (src.joints.empty()) fail(where + ".joints", "empty");
            // The order is kept: vertices name joints by their position in this list, not by node.
            for (size_t j = 0; j < src.joints.size(); ++j) {
                if (src.joints[j] < 0 || size_t(src.joints[j]) >= m_.nodes.size())
                    fail(where + ".joints[" + std::to_string(j) + "]", "node " + std::to_string(src.joints[j]) + " is out of range");
                s.joints.push_back(src.joints[j]);
            }
            // A negative value means that the file names no skeleton root, and is passed on as it
            // is.
            if (src.skeleton >= 0 && size_t(src.skeleton) >= m_.nodes.size())
                fail(where + ".skeleton", "node " + std::to_string(src.skeleton) + " is out of range");
            s.skeleton = src.skeleton;
            if (src.inverseBindMatrices >= 0) {
                const Table t = r_.read(src.inverseBindMatrices, where + ".inverseBindMatrices", kMatrices);
                checkFinite(t, where + ".inverseBindMatrices");
                // Matrices beyond the number of joints are allowed and not read.
                if (t.count < s.joints.size())
                    fail(where + ".inverseBindMatrices",
                         std::to_string(t.count) + " matrices for " + std::to_string(s.joints.size()) + " joints");
                for (size_t j = 0; j < s.joints.size(); ++j) {
                    Mat4 m;
                    // Both the format and GLM store columns first: number 13 goes to m[3][1], the
                    // translation's y.
                    for (int c = 0; c < 16; ++c) m[c / 4][c % 4] = float(t.get(j, c));
                    s.inverseBindMatrices.push_back(mirror(m));
                }
            } else {
                // The format's default is the identity, so there is still one bind pose for each
                // joint.
                s.inverseBindMatrices.assign(s.joints.size(), Mat4(1.0f));
            }
            out_.skins.push_back(std::move(s));
        }
    }

    void nodes() {
        const size_t n = m_.nodes.size();
        // Made at full size first, because a node may name children that come later and their
        // parent is written while this node is visited.
        out_.nodes.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const tinygltf::Node& src = m_.nodes[i];
            const std::string where = at("nodes", i);
            ModelNode& node = out_.nodes[i];
            node.name = src.name.empty() ? "node" + std::to_string(i) : src.name;
            if (src.mesh >= 0 && size_t(src.mesh) >= out_.meshes.size())
                fail(where + ".mesh", "mesh " + std::to_string(src.mesh) + " is out of range");
            if (src.skin >= 0 && size_t(src.skin) >= out_.skins.size())
                fail(where + ".skin", "skin " + std::to_string(src.skin) + " is out of range");
            node.mesh = src.mesh;
            // A skin means nothing without a mesh to bend, so it is dropped there.
            node.skin = src.mesh >= 0 ? src.skin : -1;
            // A matrix, when given, decides alone; the separate translation, rotation and scale
            // are then not looked at.
            if (src.matrix.size() == 16) {
                Mat4 m;
                for (int c = 0; c < 16; ++c) {
                    if (!finite(src.matrix[size_t(c)])) fail(where + ".matrix", "not a number");
                    m[c / 4][c % 4] = float(src.matrix[size_t(c)]);
                }
                // Mirrored before it is split, so that position and rotation come out in the
                // engine's frame and need no further change.
                m = mirror(m);
                Vec3 skew;
                Vec4 persp;
                // Fails for a matrix that cannot be inverted. The skew and perspective it finds
                // have no place in a node and are dropped.
                if (!glm::decompose(m, node.scale, node.rotation, node.position, skew, persp))
                    fail(where + ".matrix", "cannot be split into translation, rotation and scale");
                node.rotation = glm::normalize(node.rotation);
            } else {
                // False when the property is absent, which leaves the node's default. When
                // present, it must have the exact length and finite numbers before its elements
                // are used.
                auto vec = [&](const std::vector<double>& v, size_t count, const char* what) {
                    if (v.empty()) return false;
                    if (v.size() != count) fail(where + "." + what, std::to_string(v.size()) + " numbers");
                    for (double x : v)
                        if (!finite(x)) fail(where + "." + what, "not a number");
                    return true;
                };
                if (vec(src.translation, 3, "translation"))
                    node.position = mirror(Vec3(src.translation[0], src.translation[1], src.translation[2]));
                if (vec(src.rotation, 4, "rotation")) {
                    // The file stores x, y, z, w, while the constructor takes w first.
                    const Quat q(float(src.rotation[3]), float(src.rotation[0]), float(src.rotation[1]), float(src.rotation[2]));
                    // Must come before normalize, which would divide by this length.
                    if (glm::length(q) < 1e-6f) fail(where + ".rotation", "a zero quaternion");
                    node.rotation = mirror(glm::normalize(q));
                }
                // Not mirrored: a scale along an axis is the same in both directions of it.
                if (vec(src.scale, 3, "scale")) node.scale = Vec3(src.scale[0], src.scale[1], src.scale[2]);
            }
            for (size_t c = 0; c < src.children.size(); ++c) {
                const int ch = src.children[c];
                const std::string cw = where + ".children[" + std::to_string(c) + "]";
                if (ch < 0 || size_t(ch) >= n) fail(cw, "node " + std::to_string(ch) + " is out of range");
                if (size_t(ch) == i) fail(cw, "the node is its own child");
                // Allowing one parent makes the nodes a forest, and it also catches a child listed
                // twice by the same node.
                if (out_.nodes[size_t(ch)].parent >= 0)
                    fail(cw, at("nodes", size_t(ch)) + " already has the parent " +
                                 at("nodes", size_t(out_.nodes[size_t(ch)].parent)));
                out_.nodes[size_t(ch)].parent = int(i);
                node.children.push_back(ch);
            }
        }
        // With one parent each, a cycle is a chain of parents that never ends at a top node.
        for (size_t i = 0; i < n; ++i) {
            size_t steps = 0;
            // A chain that repeats no node has fewer than n steps, so going beyond n proves a
            // loop. Without this test, any later walk up the parents could run forever.
            for (int p = out_.nodes[i].parent; p >= 0; p = out_.nodes[size_t(p)].parent)
                if (++steps > n) fail(at("nodes", i), "its chain of parents runs in a cycle");
        }
        // The scene's top nodes; without a scene, every node without a parent.
        const int scene = m_.defaultScene >= 0 ? m_.defaultScene : (m_.scenes.empty() ? -1 : 0);
        if (scene >= 0) {
            if (size_t(scene) >= m_.scenes.size()) fail("scene", "scene " + std::to_string(scene) + " is out of range");
            const auto& list = m_.scenes[size_t(scene)].nodes;
            for (size_t k = 0; k < list.size(); ++k) {
                const int r = list[k];
                const std::string rw = at("scenes", size_t(scene)) + ".nodes[" + std::to_string(k) + "]";
                if (r < 0 || size_t(r) >= n) fail(rw, "node " + std::to_string(r) + " is out of range");
                // A root with a parent would be reached twice, once from the list and once through
                // its parent.
                if (out_.nodes[size_t(r)].parent >= 0) fail(rw, at("nodes", size_t(r)) + " is not a top node");
                if (std::find(out_.roots.begin(), out_.roots.end(), r) != out_.roots.end()) fail(rw, "listed twice");
                out_.roots.push_back(r);
            }
        } else {
            for (size_t i = 0; i < n; ++i)
                if (out_.nodes[i].parent < 0) out_.roots.push_back(int(i));
        }
    }

    // Every node with a mesh and a skin draws a copy of the mesh that carries the skin's bind
    // poses; the joints its vertices name must all be in that skin.
    void drawMeshes() {
        // Keyed by mesh and skin, so nodes that draw the same pair share one copy.
        std::map<std::pair<int, int>, MeshPtr> made;
        for (size_t i = 0; i < out_.nodes.size(); ++i) {
            ModelNode& node = out_.nodes[i];
            if (node.mesh < 0) continue;
            const ModelMesh& mm = out_.meshes[size_t(node.mesh)];
            // Without a skin or without bone weights there is nothing to bend, so the mesh itself
            // is shared.
            if (node.skin < 0 || mm.mesh->boneWeights.empty()) {
                node.drawMesh = mm.mesh;
                continue;
            }
            auto key = std::make_pair(node.mesh, node.skin);
            if (auto it = made.find(key); it != made.end()) {
                node.drawMesh = it->second;
                continue;
            }
            const ModelSkin& skin = out_.skins[size_t(node.skin)];
            for (const JointUse& use : jointUses_) {
                const bool standIn = std::any_of(mm.lods.begin(), mm.lods.end(),
                                                 [&](const std::pair<int, float>& l) { return l.first == use.mesh; });
                if (use.mesh != node.mesh && !standIn) continue;
                for (size_t v = 0; v < use.joints.count; ++v)
                    for (int c = 0; c < 4; ++c)
                        if (use.joints.get(v, c) >= double(skin.joints.size()))
                            fail(use.where, "vertex " + std::to_string(v) + " names joint " +
                                                std::to_string(int(use.joints.get(v, c))) + " of " +
                                                at("skins", size_t(node.skin)) + ", which has " +
                                                std::to_string(skin.joints.size()) + " (used by " + at("nodes", i) + ")");
            }
            // A copy, because the same mesh may be drawn elsewhere with another skin or with none,
            // and its bind poses would then be wrong.
            auto copy = std::make_shared<Mesh>(*mm.mesh);
            copy->bindPoses = skin.inverseBindMatrices;
            // The stand-ins carry the same bind poses (their vertices name the same joints).
            for (MeshLod& lod : copy->lods) {
                lod.mesh = std::make_shared<Mesh>(*lod.mesh);
                lod.mesh->lods.clear();
                lod.mesh->bindPoses = skin.inverseBindMatrices;
                lod.mesh->markChanged();
            }
            copy->markChanged();
            made[key] = copy;
            node.drawMesh = copy;
        }
    }

    void animations() {
        for (size_t ai = 0; ai < m_.animations.size(); ++ai) {
            const tinygltf::Animation& src = m_.animations[ai];
            const std::string where = at("animations", ai);
            ModelClip clip;
            clip.name = src.name.empty() ? "clip" + std::to_string(ai) : src.name;
            for (size_t ci = 0; ci < src.channels.size(); ++ci) {
                const tinygltf::AnimationChannel& ch = src.channels[ci];
                const std::string cw = where + "." + at("channels", ci);
                ModelClip::Channel out;
                // Decides how the values are read below. A channel of morph weights is skipped
                // before its node and sampler are checked, so it cannot fail the file.
                if (ch.target_path == "translation") out.target = ModelClip::Target::Translation;
                else if (ch.target_path == "rotation") out.target = ModelClip::Target::Rotation;
                else if (ch.target_path == "scale") out.target = ModelClip::Target::Scale;
                else if (ch.target_path == "weights") continue;  // morph weights: no morph targets here
                else fail(cw + ".target.path", "\"" + ch.target_path + "\" is not a node property");
                if (ch.target_node < 0 || size_t(ch.target_node) >= out_.nodes.size())
                    fail(cw + ".target.node", "node " + std::to_string(ch.target_node) + " is out of range");
                out.node = ch.target_node;
                if (ch.sampler < 0 || size_t(ch.sampler) >= src.samplers.size())
                    fail(cw + ".sampler", "sampler " + std::to_string(ch.sampler) + " is out of range");
                const tinygltf::AnimationSampler& s = src.samplers[size_t(ch.sampler)];
                const std::string sw = where + "." + at("samplers", size_t(ch.sampler));
                // A missing interpolation is linear, as the format has it.
                if (s.interpolation.empty() || s.interpolation == "LINEAR") out.interpolation = ModelClip::Interpolation::Linear;
                else if (s.interpolation == "STEP") out.interpolation = ModelClip::Interpolation::Step;
                else if (s.interpolation == "CUBICSPLINE") out.interpolation = ModelClip::Interpolation::CubicSpline;
                else fail(sw + ".interpolation", "\"" + s.interpolation + "\" is unknown");
                const Table times = r_.read(s.input, sw + ".input", kTimes);
                checkFinite(times, sw + ".input");
                if (times.count == 0) fail(sw + ".input", "no keys");
                for (size_t k = 0; k < times.count; ++k) {
                    const float t = float(times.get(k, 0));
                    // Equal times are accepted; only a step backwards is a fault.
                    if (k > 0 && t < out.times.back()) fail(sw + ".input", "key " + std::to_string(k) + " comes before the one before it");
                    out.times.push_back(t);
                }
                const bool rotation = out.target == ModelClip::Target::Rotation;
                // Rotations may be stored as scaled integers, while translation and scale are read
                // as floats only.
                const Expect ex = rotation ? Expect{{TINYGLTF_TYPE_VEC4},
                                                    {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
                                                     TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT,
                                                     TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                                                    true}
                                           : kFloatVec3;
                const Table values = r_.read(s.output, sw + ".output", ex);
                checkFinite(values, sw + ".output");
                // A cubic spline stores three values per key, the tangent in, the value and the
                // tangent out, so 4 keys need 12 values.
                const size_t per = out.interpolation == ModelClip::Interpolation::CubicSpline ? 3 : 1;
                if (values.count != times.count * per)
                    fail(sw + ".output", std::to_string(values.count) + " values for " + std::to_string(times.count) + " keys");
                for (size_t k = 0; k < values.count; ++k) {
                    if (rotation) {
                        // Tangents are mirrored like the values, which is right because only signs
                        // change. Nothing is normalised, since a tangent is not a unit quaternion.
                        const Quat q = mirror(Quat(float(values.get(k, 3)), float(values.get(k, 0)), float(values.get(k, 1)),
                                                   float(values.get(k, 2))));
                        out.values.push_back(Vec4(q.x, q.y, q.z, q.w));
                    } else {
                        const Vec3 v(values.get(k, 0), values.get(k, 1), values.get(k, 2));
                        // Translations are mirrored and scales are not, as in nodes(); the fourth
                        // component is unused for both.
                        out.values.push_back(Vec4(out.target == ModelClip::Target::Translation ? mirror(v) : v, 0.0f));
                    }
                }
                // The clip lasts as long as the latest key of any of its channels.
                clip.length = std::max(clip.length, out.times.back());
                clip.channels.push_back(std::move(out));
            }
            out_.clips.push_back(std::move(clip));
        }
    }

    // The joint numbers of one primitive, kept from meshes() until drawMeshes() knows the skins:
    // the mesh's index in out_.meshes, the attribute to name in a message, and the numbers
    // themselves.
    struct JointUse {
        int mesh;
        std::string where;
        Table joints;
    };
    const tinygltf::Model& m_;
    Reader r_;
    ImageSink& images_;
    Model& out_;
    std::vector<JointUse> jointUses_;
};

bool isBinary(const std::vector<unsigned char>& bytes) {
    // Told by the content, so a file's extension does not matter.
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

// ---- what is checked before the parse ---------------------------------------------------------
// The parser reports some faults without the element they are in ("File not found", "Invalid
// componentType", a base64 it cannot read): those are found here first, by element.

// A text from the file for a message: at most a few dozen bytes of it.
std::string quoted(const std::string& text) {
    // Long enough to recognise a name, and short enough that a huge URI does not fill the message.
    constexpr size_t kMax = 80;
    std::string t = text.size() > kMax ? text.substr(0, kMax) + "... (" + std::to_string(text.size()) + " bytes)" : text;
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    // Control characters have become question marks, so the text cannot break the message into
    // lines.
    return "\"" + t + "\"";
}

std::uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
    // Put together by shifts, so neither the machine's byte order nor alignment matters. The
    // caller makes sure that at + 3 is inside.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
}

// The .glb container: its lengths against the file's. The JSON chunk's text, or "" with `error`.
std::string glbJson(const std::vector<unsigned char>& b, std::string& error) {
    const size_t size = b.size();
    // The comma sets error and returns an empty text in one statement, as the returns below also
    // do. After this check, the fixed header fields can be read without further tests.
    if (size < 20) return error = "a truncated .glb: " + std::to_string(size) + " bytes, fewer than its 20-byte header", "";
    const std::uint32_t length = le32(b, 8);
    // A file longer than its header says is accepted; from here on, the stated length is the
    // limit.
    if (length > size)
        return error = "a truncated .glb: its header says " + std::to_string(length) + " bytes, the file has " +
                       std::to_string(size), "";
    const std::uint32_t jsonLength = le32(b, 12);
    if (le32(b, 16) != 0x4E4F534Au) return error = "a .glb whose first chunk is not its JSON", "";
    // Added in 64 bits, because a chunk length near the 32-bit limit would wrap around and seem to
    // fit.
    if (std::uint64_t(20) + jsonLength > length)
        return error = "a truncated .glb: its JSON chunk of " + std::to_string(jsonLength) + " bytes from byte 20 ends past the " +
                       std::to_string(length) + " bytes of the file", "";
    // Where a second chunk would begin. With a length of 100 and 60 bytes of JSON this is 80; its
    // 8-byte header fits, and the chunk may hold up to 12 bytes.
    const size_t bin = 20 + size_t(jsonLength);
    if (bin + 8 <= length) {
        const std::uint32_t binLength = le32(b, bin);
        if (std::uint64_t(bin) + 8 + binLength > length)
            return error = "a truncated .glb: its binary chunk of " + std::to_string(binLength) + " bytes from byte " +
                           std::to_string(bin + 8) + " ends past the " + std::to_string(length) + " bytes of the file", "";
    } else if (bin != length && bin + 8 > length) {
        // Between one and seven bytes are left over; a file that ends exactly with its JSON is
        // fine.
        return error = "a truncated .glb: " + std::to_string(length - bin) + " bytes after its JSON chunk, fewer than a chunk header",
               "";
    }
    return std::string(reinterpret_cast<const char*>(b.data()) + 20, jsonLength);
}

// Where base64 data is damaged: the position of the first character that cannot be there, or
// of the end when the length is wrong; -1 when it is sound.
long base64Fault(const std::string& data) {
    // n becomes the length without padding, of which up to two signs are taken off. "QUI=" leaves
    // 3 characters and 1 sign, which is sound; "QUI" has no sign and is reported at position 3,
    // its end.
    size_t n = data.size();
    size_t pad = 0;
    while (n > 0 && data[n - 1] == '=' && pad < 2) --n, ++pad;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // A space, a line break or a third padding sign counts as damage too.
        if (!std::isalnum(c) && c != '+' && c != '/') return long(i);
    }
    if ((n + pad) % 4 != 0 || n % 4 == 1) return long(data.size());
    return -1;
}

bool knownComponent(long type) {
    return type == TINYGLTF_COMPONENT_TYPE_BYTE || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
           type == TINYGLTF_COMPONENT_TYPE_SHORT || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
           type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT || type == TINYGLTF_COMPONENT_TYPE_FLOAT;
}

// The first fault of the kinds above, as "element: what" ("" for none).
std::string precheck(const std::vector<unsigned char>& bytes, bool binary, const Confinement& confinement) {
    std::string error;
    const std::string text = binary ? glbJson(bytes, error) : std::string(bytes.begin(), bytes.end());
    if (!error.empty()) return error;
    // Parsing without exceptions: a broken text gives a discarded value, which is not an object
    // and leaves by the next line.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) return "";  // the parser says what is wrong with the text
    if (const auto a = doc.find("accessors"); a != doc.end() && a->is_array())
        for (size_t i = 0; i < a->size(); ++i) {
            const nlohmann::json& acc = (*a)[i];
            // Elements of an unexpected shape are passed over here and left to the parser, as are
            // those below.
            if (!acc.is_object()) continue;
            if (const auto c = acc.find("componentType"); c != acc.end() && c->is_number_integer() && !knownComponent(c->get<long>()))
                return at("accessors", i) + ".componentType: " + std::to_string(c->get<long>()) + " is not a glTF component type";
        }
    const auto buffers = doc.find("buffers");
    if (buffers == doc.end() || !buffers->is_array()) return "";
    for (size_t i = 0; i < buffers->size(); ++i) {
        const nlohmann::json& b = (*buffers)[i];
        const std::string self = at("buffers", i);
        // A buffer without a URI has nothing to look up: in a .glb it is the binary chunk.
        if (!b.is_object() || !b.contains("uri") || !b["uri"].is_string()) continue;
        const std::string uri = b["uri"].get<std::string>();
        if (uri.rfind("data:", 0) == 0) {
            const size_t comma = uri.find(',');
            // Only the part before the comma is searched, so the data itself cannot be mistaken
            // for the marker.
            if (comma == std::string::npos || uri.substr(0, comma).find(";base64") == std::string::npos)
                return self + ": its data URI is not base64 data";
            const std::string data = uri.substr(comma + 1);
            if (const long bad = base64Fault(data); bad >= 0)
                return self + ": its base64 data is damaged at character " + std::to_string(bad) + " of " +
                       std::to_string(data.size());
            continue;
        }
        const std::string shown = self + " (" + quoted(uri) + ")";
        if (confinement.folder.empty()) return shown + ": the model has no folder to read files from";
        // Joining with an absolute path gives that path alone, so it is the next line that decides
        // whether it may be read.
        const fs::path file = confinement.folder / fs::path(uri);
        // Asked before the file is looked for, so the message for an outside file does not depend
        // on whether it exists.
        if (!confinement.inside(file.string())) return shown + ": lies outside the model's folder";
        std::error_code ec;
        if (!fs::exists(file, ec)) return shown + ": the file is missing (" + quoted(file.string()) + ")";
        if (!fs::is_regular_file(file, ec)) return shown + ": not a file";
        if (const auto length = b.find("byteLength"); length != b.end() && length->is_number_unsigned()) {
            const std::uintmax_t have = fs::file_size(file, ec);
            // Only a file that is too short is a fault; extra bytes at its end do no harm. A size
            // that cannot be read is left for the parser to find.
            if (!ec && have < length->get<std::uint64_t>())
                return shown + ": the file has " + std::to_string(have) + " bytes; byteLength says " +
                       std::to_string(length->get<std::uint64_t>());
        }
    }
    return "";
}

}  // namespace

// Works in stages: confine file access, check what the parser reports poorly, parse, then build.
// Each stage ends the call at its first fault with null and a message that begins with the source.
std::shared_ptr<const Model> Model::parse(const std::vector<unsigned char>& bytes, const std::string& source,
                                          const std::string& folder, std::string& error) {
    tinygltf::TinyGLTF loader;
    // The loader is given plain pointers to this and to the image sink, so both must live until
    // the parse is over.
    Confinement confinement;
    if (!folder.empty()) {
        std::error_code ec;
        confinement.folder = fs::weakly_canonical(fs::path(folder), ec);
        // A folder that cannot be resolved is treated as none, which refuses external files
        // instead of comparing them with a doubtful path.
        if (ec) confinement.folder.clear();
    }
    loader.SetFsCallbacks({&fileExists, &expandPath, &readWholeFile, &writeWholeFile, &confinement});
    ImageSink images;
    images.source = source;
    loader.SetImageLoader(&decodeImage, &images);
    tinygltf::Model m;
    std::string err, warn;
    bool ok = false;
    if (bytes.empty()) {
        error = source + ": the file is empty";
        return nullptr;
    }
    // The loader takes the length as an unsigned int, so a larger one would be cut off in the
    // cast.
    if (bytes.size() > 0xffffffffu) {
        error = source + ": the file is too large";
        return nullptr;
    }
    const std::string base = confinement.folder.empty() ? std::string() : confinement.folder.string();
    if (const std::string fault = precheck(bytes, isBinary(bytes), confinement); !fault.empty()) {
        error = source + ": " + fault;
        return nullptr;
    }
    try {
        if (isBinary(bytes))
            ok = loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), unsigned(bytes.size()), base);
        else
            ok = loader.LoadASCIIFromString(&m, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            unsigned(bytes.size()), base);
    } catch (const std::exception& e) {
        ok = false;
        // An exception from the parser becomes an ordinary failure and takes the same way out as a
        // false result.
        err = e.what();
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // The parser puts each fault on a line of its own; joined with semicolons they make one
        // line.
        for (char& c : err)
            if (c == '\n') c = ';';
        error = source + ": " + (err.empty() ? "not a glTF file" : err);
        return nullptr;
    }
    // Catches a buffer that names a source but came out empty, before Builder complains of views
    // that lie past its end.
    for (size_t i = 0; i < m.buffers.size(); ++i)
        if (m.buffers[i].data.empty() && !m.buffers[i].uri.empty()) {
            error = source + ": buffers[" + std::to_string(i) + "] (\"" + m.buffers[i].uri + "\"): could not be read";
            return nullptr;
        }
    auto model = std::make_shared<Model>();
    model->source = source;
    try {
        // From here on, faults arrive as exceptions. Returning null then lets go of the half-built
        // model, so a caller never sees one.
        Builder(m, images, *model).run();
    } catch (const Fault& f) {
        error = source + ": " + f.message;
        return nullptr;
    } catch (const std::exception& e) {
        error = source + ": " + e.what();
        return nullptr;
    }
    return model;
}

std::shared_ptr<const Model> Model::loadFile(const std::string& path, std::string& error, const std::string& source) {
    // The name used in messages and kept in the model; load passes the asset path here, so
    // messages do not show where it was found.
    const std::string name = source.empty() ? path : source;
    std::error_code ec;
    // Tested first, because opening a folder as a stream succeeds on some systems and would end in
    // a misleading message.
    if (fs::is_directory(path, ec)) {
        error = name + ": a folder, not a model file";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = name + ": cannot be read";
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A bare name such as "hero.glb" has no parent path. It becomes ".", since an empty folder
    // would mean that no external files may be read.
    return parse(bytes, name, fs::path(path).parent_path().string().empty() ? "." : fs::path(path).parent_path().string(),
                 error);
}

std::shared_ptr<const Model> Model::load(const std::string& assetPath, std::string& error) {
    // Guards only the cache, and is not held while a file is read, so a slow model does not block
    // the loading of others.
    static std::mutex mutex;
    // Held weakly: a model is shared while anything holds it (its instances do) and let go
    // with the last of them, so a scene's characters leave with the scene.
    static std::map<std::string, std::weak_ptr<const Model>> cache;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = cache.find(assetPath); it != cache.end())
            if (auto held = it->second.lock()) return held;
    }
    const auto full = assets::resolve(assetPath, error);
    if (!full) return nullptr;
    auto model = loadFile(*full, error, assetPath);
    // Failures are not remembered: the next request tries the file again.
    if (!model) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    // Either a new, empty slot or one whose model has gone; neither can be locked, so both are
    // filled below.
    std::weak_ptr<const Model>& slot = cache[assetPath];
    // The copy read first wins and this one is dropped, so all callers share a single model.
    if (auto held = slot.lock()) return held;  // another thread read it meanwhile
    slot = model;
    return model;
}

}  // namespace eng
