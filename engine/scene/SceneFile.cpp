/*
 * Turns the JSON text of a scene and of the templates it names into a tree of object blueprints,
 * in two passes. The first pass reads text into JSON, then objects, components and values, copying
 * a template's content in wherever an object names it and storing references as paths. The second
 * pass starts once the tree is complete, because references are resolved to pointers into that
 * tree and its vectors move their elements while they grow. A stack of open files tells the
 * reading code whose paths and error messages it is dealing with. Faults travel as exceptions and
 * become an error string at the entry point.
 */
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "SceneBlueprint.h"
#include "core/FieldTypes.h"
#include "assets/Assets.h"

// Reading scene and template files into blueprints. The format is described in
// docs/scene-format.md. Values are read guided by the type of the field they go to, so
// [1, 2, 3] is a vector3 for a vector field and a list of three for a list field.
//
// Sections: errors and where they are (file, object, component, field); the JSON reader that
// notices duplicate keys; the builder (a file, its objects and templates, layers, vectors and
// rotations, components, values by their type's descriptor, references, then the walk that
// resolves them); the entry point, buildBlueprint.

namespace eng {

using nlohmann::json;

namespace {

// An error whose message already names its file and place. The entry point passes it on unchanged,
// while it puts the scene file's name before other exceptions.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A key written twice in one JSON object. The parser keeps the last; the callback below notes
// the key under this name in the object, and every reader of an object asks for it first, so
// the error can name the object, component and field it is in.
const char* const kDuplicate = "\x01duplicate";

// The place an error is reported at. Empty parts are left out, so the same type serves a whole
// file or a single field: a.json: object "/Lamp", component Light, field "color". Readers copy it
// and fill in more as they go deeper.
struct Where {
    std::string file;
    std::string object;
    std::string component;
    std::string field;
    std::string text() const {
        std::string s = file;
        if (!object.empty()) s += ": object \"" + object + "\"";
        if (!component.empty()) s += ", component " + component;
        if (!field.empty()) s += ", field \"" + field + "\"";
        return s;
    }
};

[[noreturn]] void fail(const Where& w, const std::string& what) { throw BuildError(w.text() + ": " + what); }

// Refuses an object in which a key was written twice; `what` says whose keys they are.
void checkDuplicates(const json& j, const Where& w, const std::string& what = "") {
    // Other JSON types pass, so callers may check a value before they have settled its type.
    if (!j.is_object()) return;
    auto it = j.find(kDuplicate);
    if (it != j.end()) fail(w, "key \"" + it->get<std::string>() + "\" is written twice" + what);
}

// An integer of the JSON value within [lo, hi]; false when it is not an integer or lies
// outside (a value beyond 64 bits is not read as an integer by the parser at all).
bool integerIn(const json& v, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    // The parser stores integers without a minus sign as unsigned. Comparing in unsigned form
    // keeps a value above the signed 64-bit maximum from turning negative in the cast, and testing
    // hi < 0 first keeps a negative bound from becoming a huge unsigned one.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (hi < 0 || u > static_cast<std::uint64_t>(hi)) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (!v.is_number_integer()) return false;
    out = v.get<std::int64_t>();
    return out >= lo && out <= hi;
}

// A number read into a float: one beyond the float range is refused, not made infinite.
float floatOf(const json& v, const Where& w) {
    const double d = v.get<double>();
    // Written as a negated "within range" so that a NaN, which fails every comparison, would be
    // refused as well.
    if (!(std::fabs(d) <= double(FLT_MAX))) fail(w, "number " + v.dump() + " is beyond the float range");
    return static_cast<float>(d);
}

std::string lineColumn(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return std::to_string(line) + ":" + std::to_string(col);
}

// A number written too large for any number (1e400): where it ends in the text, and the number.
struct NumberOutOfRange {
    std::size_t end;
    std::string text;
};

// Builds the document as the parser reads it, noting in each object the first key written twice.
class DuplicateNoticingSax : public nlohmann::json_sax<json> {
public:
    // The finished document; the first value placed, with nothing open, lands here.
    json result;

    bool null() override { return put(json(nullptr)); }
    bool boolean(bool v) override { return put(json(v)); }
    bool number_integer(number_integer_t v) override { return put(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(json(v)); }
    bool string(string_t& v) override { return put(json(std::move(v))); }
    bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }
    bool start_object(std::size_t) override {
        // The empty container is placed in its parent first and filled there through the returned
        // pointer, so nothing is copied when it closes.
        json* o = put(json::object());
        open_.push_back({o, {}, {}});
        return true;
    }
    bool key(string_t& k) override {
        Open& top = open_.back();
        // The earlier value is still in the object when its key comes again, so `contains` reveals
        // the repeat. Just the first repeated key is kept, which is enough for one error message.
        if (top.duplicate.empty() && top.value->contains(k)) top.duplicate = k;
        top.key = std::move(k);
        return true;
    }
    bool end_object() override {
        // The marker becomes an ordinary member of the object. Code that counts or loops over
        // members therefore has to check for it or skip it.
        if (!open_.back().duplicate.empty()) (*open_.back().value)[kDuplicate] = open_.back().duplicate;
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        open_.push_back({put(json::array()), {}, {}});
        return true;
    }
    bool end_array() override {
        open_.pop_back();
        return true;
    }
    // Faults are thrown as the plain parser throws them.
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
        // Rethrown as its concrete type, so that readJson can catch it and use its byte position.
        if (auto* p = dynamic_cast<const json::parse_error*>(&e)) throw *p;
        if (dynamic_cast<const json::out_of_range*>(&e)) throw NumberOutOfRange{position, token};
        throw std::runtime_error(e.what());
    }

private:
    struct Open {
        // Points into `result`. It stays valid because only the innermost open container grows: an
        // array can move its elements when it is appended to, but not while one of those elements
        // is still open.
        json* value;
        std::string key;        // objects: the key of the value read next
        std::string duplicate;  // objects: the first key written twice
    };
    // Places a value where the parser is; returns where it landed.
    json* put(json&& v) {
        if (open_.empty()) {
            result = std::move(v);
            return &result;
        }
        Open& top = open_.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(v));
            return &top.value->back();
        }
        // Creates the member, or finds the earlier one when the key is repeated, so the last value
        // written wins.
        json& slot = (*top.value)[top.key];
        slot = std::move(v);
        return &slot;
    }
    std::vector<Open> open_;
};

json parseNoticingDuplicates(const std::string& text) {
    DuplicateNoticingSax sax;
    // The returned bool can be ignored, since the handler's methods return true or throw.
    json::sax_parse(text, &sax);
    // The move is explicit because a member of a local object is not moved by a plain return.
    return std::move(sax.result);
}

// Splits "/A/B" into A and B, starting at 1 to skip the leading slash. A trailing slash adds an
// empty last name, as in "/A/", which later matches no object because empty object names are
// refused.
std::vector<std::string> splitPath(const std::string& p) {
    std::vector<std::string> out;
    size_t pos = 1;
    while (pos <= p.size()) {
        size_t next = p.find('/', pos);
        if (next == std::string::npos) next = p.size();
        out.push_back(p.substr(pos, next - pos));
        pos = next + 1;
    }
    return out;
}

// Holds the state of one build. A failed build can leave the file stack partly filled, so a
// Builder is made for one call of build and then dropped.
class Builder {
public:
    explicit Builder(const LayerNames& layers) : layers_(layers) {}

    std::shared_ptr<SceneBlueprint> build(const std::string& file) {
        auto bp = std::make_shared<SceneBlueprint>();
        bp->file = file;
        const json doc = readJson(file);
        Where w{file};
        // The order of these tests matters: operator[] on a const JSON object needs the key to
        // exist, so `contains` has to come first.
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            fail(w, "expected an object with an \"objects\" array");
        checkDuplicates(doc, w);
        // Pushed before any object is read, because file() and the template tests look at the top
        // of this stack.
        files_.push_back({file, false, ""});
        for (size_t i = 0; i < doc["objects"].size(); ++i) {
            entryIndex_ = i;
            bp->roots.push_back(readObject(doc["objects"][i], "", 0));
        }
        files_.pop_back();
        std::vector<const ObjectBlueprint*> ancestors;
        // Resolving waits until the last root is in place. The targets then point into this
        // blueprint's own vectors, so a copy of it would still refer to objects of the original,
        // and adding objects to it could leave targets dangling.
        for (auto& r : bp->roots) resolveTree(*bp, r, "", ancestors);
        return bp;
    }

private:
    // One file being read. `rootName` is empty until the template's root object has its name, and
    // is used to check references written in that template.
    struct FileContext {
        std::string file;
        bool isTemplate;
        std::string rootName;
    };

    json readJson(const std::string& file) {
        std::string error;
        // When reading fails, the message from readText is passed on as it stands, with no file
        // name added here.
        auto text = assets::readText(file, error);
        if (!text) throw BuildError(error);
        try {
            return parseNoticingDuplicates(*text);
        } catch (const NumberOutOfRange& n) {
            // The parser reports where the number ends, so its length is taken off to point at its
            // start: 1e400 ending at offset 12 starts at 7. The test keeps the unsigned
            // subtraction from wrapping.
            const size_t start = n.end >= n.text.size() ? n.end - n.text.size() : 0;
            throw BuildError(file + ":" + lineColumn(*text, start) + ": number " + n.text + " is beyond the range of numbers");
        } catch (const json::parse_error& e) {
            const std::string msg = e.what();
            const auto at = msg.find("syntax error");
            // The parser counts bytes from 1 and lineColumn from 0, hence the minus one. The
            // library's own prefix, which repeats the position, is cut off by keeping the text
            // from "syntax error" on.
            throw BuildError(file + ":" + lineColumn(*text, e.byte > 0 ? e.byte - 1 : 0) + ": " +
                             (at != std::string::npos ? msg.substr(at) : msg));
        }
    }

    const std::string& file() const { return files_.back().file; }

    [[noreturn]] void tooMany(const Where& w) const {
        fail(w, "the file asks for more than " + std::to_string(maxObjects_) +
                    " objects, counting every object its templates make (the limit is kSceneObjectLimit)");
    }

    // `depth` counts levels below the current file's root objects (0 for a root).
    ObjectBlueprint readObject(const json& j, const std::string& parentPath, int depth) {
        // Until its name is known an object is named by its place: "/Parent/3" is the fourth
        // entry under /Parent; a template instance without a name of its own by its template.
        Where w{file(), parentPath + "/" + std::to_string(entryIndex_)};
        if (j.is_object() && j.contains("name") && j["name"].is_string())
            w.object = parentPath + "/" + j["name"].get<std::string>();
        else if (j.is_object() && j.contains("template") && j["template"].is_string())
            w.object = parentPath + "/(" + j["template"].get<std::string>() + ")";
        // In the scene file itself the stack holds one entry, so an object at depth 63 passes and
        // one at depth 64 is refused. This also bounds the recursion of this method.
        if (depth + static_cast<int>(files_.size()) > 64) fail(w, "objects nest deeper than 64 levels");
        if (!j.is_object()) fail(w, "an object entry must be a JSON object");
        checkDuplicates(j, w);
        // Counted before the template is expanded, so that templates which multiply are stopped
        // while growing and not after they have filled memory.
        if (++objectCount_ > maxObjects_) tooMany(w);
        ObjectBlueprint o;
        if (j.contains("template")) {
            if (!j["template"].is_string()) fail(w, "\"template\" must be a path");
            // The template's root becomes the starting value. The keys below then replace its
            // name, tag, layer, active state and transform, while components and children written
            // here are added after the template's own.
            o = readTemplate(j["template"].get<std::string>(), w);
        }
        if (j.contains("name")) {
            if (!j["name"].is_string()) fail(w, "\"name\" must be a string");
            o.name = j["name"].get<std::string>();
        }
        if (o.name.empty()) fail(w, "an object needs a name");
        if (o.name.find('/') != std::string::npos) fail(w, "an object name cannot hold '/'");
        // Set before the components and children are read, since readRef compares references with
        // it. If this root is itself made from a template, that inner file has been popped by now,
        // so the name goes to the right entry.
        if (depth == 0 && files_.back().isTemplate) files_.back().rootName = o.name;
        const std::string path = parentPath + "/" + o.name;
        w.object = path;
        for (auto& [key, val] : j.items()) {
            if (key == "name" || key == "template" || key == kDuplicate) continue;
            if (key == "tag") {
                if (!val.is_string()) fail(w, "\"tag\" must be a string");
                o.tag = val.get<std::string>();
            } else if (key == "layer") {
                o.layer = readLayer(val, w);
            } else if (key == "active") {
                if (!val.is_boolean()) fail(w, "\"active\" must be true or false");
                o.active = val.get<bool>();
            } else if (key == "position") {
                o.position = readVec3(val, w, "position");
            } else if (key == "rotation") {
                o.rotation = readRotation(val, w);
            } else if (key == "scale") {
                o.scale = readVec3(val, w, "scale");
            } else if (key == "components") {
                if (!val.is_array()) fail(w, "\"components\" must be an array");
                for (auto& c : val) o.components.push_back(readComponent(c, path, depth));
            } else if (key == "children") {
                if (!val.is_array()) fail(w, "\"children\" must be an array");
                for (size_t i = 0; i < val.size(); ++i) {
                    // Set again before every call because reading a child's own children or
                    // template overwrites it. readObject uses it at its very start, before
                    // anything nested can change it.
                    entryIndex_ = i;
                    o.children.push_back(readObject(val[i], path, depth + 1));
                }
            } else {
                fail(w, "unknown key \"" + key + "\"");
            }
        }
        return o;
    }

    ObjectBlueprint readTemplate(const std::string& templateFile, const Where& w) {
        // The stack holds the files now being expanded, the scene included, so a match means a
        // cycle that would recurse without end. Using one template twice side by side is fine, as
        // its entry is popped in between.
        for (auto& f : files_)
            if (f.file == templateFile) fail(w, "template \"" + templateFile + "\" includes itself");
        auto cached = templates_.find(templateFile);
        if (cached == templates_.end()) {
            try {
                cached = templates_.emplace(templateFile, readJson(templateFile)).first;
            } catch (const BuildError& e) {
                // Puts the place of use before the template's own error, so the message reads
                // like: scene.json: object "/Door": template: door.json:3:5: syntax error...
                fail(w, std::string("template: ") + e.what());
            }
        }
        // This reference survives the nested reads below even when they add templates, because
        // inserting into a std::map does not move its existing entries.
        const json& doc = cached->second;
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array() || doc["objects"].size() != 1)
            fail(Where{templateFile}, "a template holds exactly one root object in \"objects\"");
        checkDuplicates(doc, Where{templateFile});
        files_.push_back({templateFile, true, ""});
        entryIndex_ = 0;
        ObjectBlueprint root;
        try {
            root = readObject(doc["objects"][0], "", 0);
        } catch (const BuildError&) {
            // The limit is the whole file's: name the instance in it that crossed the limit.
            if (objectCount_ > maxObjects_) {
                files_.pop_back();
                tooMany(Where{file(), w.object});
            }
            throw;
        }
        files_.pop_back();
        return root;
    }

    int readLayer(const json& v, const Where& w) {
        if (v.is_number_integer()) {
            std::int64_t l = 0;
            // The type test above accepts any whole number, so -1 and 32 get the range message,
            // while 3.0, which is not stored as an integer, falls through to the last error.
            if (!integerIn(v, 0, 31, l)) fail(w, "layer " + v.dump() + " is outside 0..31");
            return static_cast<int>(l);
        }
        if (v.is_string()) {
            const std::string n = v.get<std::string>();
            for (int i = 0; i < 32; ++i)
                if (!layers_.names[i].empty() && layers_.names[i] == n) return i;
            fail(w, "unknown layer \"" + n + "\"");
        }
        fail(w, "\"layer\" must be a number or a layer name");
    }

    static Vec3 readVec3(const json& v, const Where& w, const std::string& what) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            fail(w, "\"" + what + "\" must be [x, y, z]");
        return {floatOf(v[0], w), floatOf(v[1], w), floatOf(v[2], w)};
    }

    // Euler degrees [x, y, z] (turned about z, then x, then y), or {"quaternion": [x, y, z, w]}.
    static Quat readRotation(const json& v, const Where& w) {
        if (v.is_array()) return fromEuler(readVec3(v, w, "rotation"));
        const char* form = "\"rotation\" must be [x, y, z] (Euler degrees) or {\"quaternion\": [x, y, z, w]}";
        // A repeated "quaternion" key is refused here too, because the marker makes the size 2.
        if (!v.is_object() || v.size() != 1 || !v.contains("quaternion")) fail(w, form);
        const json& q = v["quaternion"];
        if (!q.is_array() || q.size() != 4) fail(w, form);
        Vec4 x;
        for (int i = 0; i < 4; ++i) {
            if (!q[size_t(i)].is_number()) fail(w, form);
            x[i] = floatOf(q[size_t(i)], w);
        }
        if (auto r = quaternionOf(x)) return *r;
        fail(w, "\"rotation\": a quaternion of non-zero length is needed");
    }

    ComponentBlueprint readComponent(const json& j, const std::string& path, int depth) {
        Where w{file(), path};
        if (!j.is_object() || !j.contains("kind") || !j["kind"].is_string())
            fail(w, "a component needs a \"kind\"");
        const std::string kind = j["kind"].get<std::string>();
        ComponentBlueprint c;
        c.cls = reflection::findClass(kind);
        if (!c.cls || !c.cls->isComponent) fail(w, "unknown component kind \"" + kind + "\"");
        // A class can be known as a component and still have no way to be created; this is caught
        // here so that it does not surface when objects are made.
        if (!c.cls->create) fail(w, "component kind \"" + kind + "\" cannot be made on its own");
        w.component = kind;
        checkDuplicates(j, w);
        for (auto& [key, val] : j.items()) {
            if (key == "kind" || key == kDuplicate) continue;
            if (key == "enabled") {
                if (!val.is_boolean()) fail(w, "\"enabled\" must be true or false");
                c.enabled = val.get<bool>();
            } else if (key == "fields") {
                if (!val.is_object()) fail(w, "\"fields\" must be an object");
                // Handled apart from checkDuplicates so that the repeated key appears as the field
                // in the error's place.
                if (auto dup = val.find(kDuplicate); dup != val.end()) {
                    Where fw = w;
                    fw.field = dup->get<std::string>();
                    fail(fw, "the field is set twice");
                }
                for (auto& [fname, fval] : val.items()) {
                    if (fname == kDuplicate) continue;
                    Where fw = w;
                    fw.field = fname;
                    const FieldInfo* f = c.cls->findField(fname);
                    if (!f) fail(fw, "unknown field");
                    if (f->readOnly) fail(fw, "the field is read-only");
                    // The blueprint keeps pointers to the class and field descriptions, so these
                    // must stay where they are for as long as it is in use.
                    c.fields.emplace_back(f, readValue(fval, f->type, fw, depth));
                }
            } else {
                fail(w, "unknown key \"" + key + "\"");
            }
        }
        return c;
    }

    // A JSON value for a field, read as its type's descriptor says.
    PendingValue readValue(const json& v, const TypeDesc& type, const Where& w, int depth) {
        // Reading has two steps: readShaped settles the form, then the type's own check may refuse
        // the value with a reason, an empty reason meaning accepted. List items and record fields
        // come back through here, so their own checks run first. References and records hold no
        // plain value and skip the check.
        PendingValue out = readShaped(v, type, w, depth);
        if (type.check)
            if (auto* plain = std::get_if<Value>(&out.v))
                if (std::string why = type.check(*plain); !why.empty()) fail(w, why);
        return out;
    }

    PendingValue readShaped(const json& v, const TypeDesc& type, const Where& w, int depth) {
        // fail does not return; the declared return type lets the cases below write `return
        // wrong(...)` and use it in a conditional expression.
        auto wrong = [&](const std::string& expected) -> PendingValue {
            fail(w, "expected " + expected + ", got " + std::string(v.type_name()) + " " + v.dump());
        };
        switch (type.shape) {
            case TypeShape::List: {
                if (!v.is_array()) return wrong(type.name());
                const TypeDesc element = type.element();
                std::vector<PendingValue> items;
                ValueList plain;  // the same items as values, while none is a reference or record
                bool allPlain = true;
                for (size_t i = 0; i < v.size(); ++i) {
                    Where iw = w;
                    iw.field += "[" + std::to_string(i) + "]";
                    items.push_back(readValue(v[i], element, iw, depth));
                    if (auto* p = std::get_if<Value>(&items.back().v)) plain.push_back(*p);
                    else allPlain = false;
                }
                // An empty list counts as plain, so a check on the list type sees it too. With a
                // reference or record among the items, or no check on the type, the items stay
                // separate pending values.
                if (allPlain && type.check) return {Value(std::move(plain))};  // checked whole by readValue
                return {std::move(items)};
            }
            case TypeShape::Bool: return v.is_boolean() ? PendingValue{Value(v.get<bool>())} : wrong("true or false");
            case TypeShape::Int: {
                // 2.0 and 1e3 are refused as well, because the parser stores them as floating
                // point. A whole number outside the limits gets the more exact message below.
                if (!v.is_number_integer()) return wrong("an integer");
                std::int64_t i = 0;
                if (!integerIn(v, type.minInt, type.maxInt, i))
                    fail(w, "integer " + v.dump() + " is outside " + std::to_string(type.minInt) + " to " +
                                std::to_string(type.maxInt));
                return {Value(i)};
            }
            case TypeShape::Float:
                if (!v.is_number()) return wrong("a number");
                // Passing through float gives the value a single-precision field can really hold:
                // 0.1 becomes about 0.1000000015. It also refuses numbers beyond the float range.
                if (type.single) return {Value(double(floatOf(v, w)))};
                return {Value(v.get<double>())};
            case TypeShape::String:
                if (type.nullable && v.is_null()) return {Value(std::string())};
                if (!v.is_string()) return wrong(type.nullable ? "a path or null" : "a string");
                // An empty path means no asset and is accepted without a look at the disk.
                if (type.asset && !v.get<std::string>().empty()) {
                    std::string error;
                    const std::string& asset = v.get<std::string>();
                    const auto full = assets::resolve(asset, error);
                    if (!full) fail(w, error);
                    std::error_code ec;
                    // With the error code given, a file system failure does not throw and is
                    // reported as a missing asset.
                    if (!std::filesystem::is_regular_file(*full, ec)) fail(w, "asset \"" + asset + "\" is missing");
                }
                return {Value(v.get<std::string>())};
            case TypeShape::Vector: {
                // A rotation may be written as {"quaternion": [x, y, z, w]}.
                const json* numbers = &v;
                if (type.quaternion && v.is_object() && v.contains("quaternion")) {
                    // Comes before the size test, which the marker would fail with a less helpful
                    // message.
                    checkDuplicates(v, w);
                    if (v.size() != 1) return wrong("{\"quaternion\": [x, y, z, w]}");
                    numbers = &v["quaternion"];
                    if (!numbers->is_array() || numbers->size() != 4) return wrong("{\"quaternion\": [x, y, z, w]}");
                }
                const json& n = *numbers;
                const std::string sizes = type.minSize == type.maxSize
                                              ? std::to_string(type.maxSize)
                                              : std::to_string(type.minSize) + " or " + std::to_string(type.maxSize);
                if (!n.is_array() || n.size() < size_t(type.minSize) || n.size() > size_t(type.maxSize))
                    return wrong("[" + sizes + " numbers]");
                float x[4] = {0, 0, 0, 0};
                for (size_t i = 0; i < n.size(); ++i) {
                    if (!n[i].is_number()) return wrong("numbers");
                    x[i] = floatOf(n[i], w);
                }
                if (numbers != &v) return {Value(Vec4(x[0], x[1], x[2], x[3]))};
                // The number of entries written decides the vector type stored, so a field that
                // takes 3 or 4 numbers can receive a Vec3 or a Vec4.
                if (n.size() == 2) return {Value(Vec2(x[0], x[1]))};
                if (n.size() == 3) return {Value(Vec3(x[0], x[1], x[2]))};
                return {Value(Vec4(x[0], x[1], x[2], x[3]))};
            }
            case TypeShape::Enum: {
                const EnumInfo* e = type.enumeration();
                int out = 0;
                std::int64_t i = 0;
                if (v.is_string() && e->valueOf(v.get<std::string>(), out)) return {Value(EnumValue{e, out})};
                // integerIn is false for text, so an unknown name goes on to the error that lists
                // the names. A number is accepted just when the enumeration has a name for it.
                if (integerIn(v, INT32_MIN, INT32_MAX, i) && e->nameOf(static_cast<int>(i)))
                    return {Value(EnumValue{e, static_cast<int>(i)})};
                std::string names;
                for (auto& [n, x] : e->values) names += (names.empty() ? "" : ", ") + n;
                return wrong("a value of " + e->name + " (" + names + ")");
            }
            case TypeShape::Object:
            case TypeShape::Component: {
                // Stays null for a plain object field, which then accepts a reference to any
                // object; a component field has to know its class.
                const ClassInfo* cls = type.shape == TypeShape::Component && type.cls ? type.cls() : nullptr;
                if (type.shape == TypeShape::Component && !cls) fail(w, "component kind " + type.name() + " is not registered");
                // Null becomes an empty value and not a reference, so the second pass has nothing
                // to resolve for it.
                if (v.is_null()) return {Value()};
                if (!v.is_object() || !v.contains("object") || !v["object"].is_string())
                    return wrong("a reference {\"object\": \"/Path\"} or null");
                checkDuplicates(v, w);
                return {readRef(v, cls, w, depth)};
            }
            case TypeShape::Record: {
                const ClassInfo* cls = type.cls();
                if (!v.is_object()) return wrong("an object with the fields of " + cls->name);
                checkDuplicates(v, w, " in " + cls->name);
                RecordSettings rs;
                rs.cls = cls;
                for (auto& [fname, fval] : v.items()) {
                    if (fname == kDuplicate) continue;
                    Where fw = w;
                    // Nested places add up in the field name, as in waves[1].count.
                    fw.field += "." + fname;
                    const FieldInfo* f = cls->findField(fname);
                    if (!f) fail(fw, "unknown field");
                    // Held by pointer because a record is itself one of the forms of PendingValue,
                    // which cannot contain itself by value.
                    rs.fields.emplace_back(f, std::make_shared<PendingValue>(readValue(fval, f->type, fw, depth)));
                }
                return {std::move(rs)};
            }
        }
        // Reached for shapes with no case above, since the cases there all return or throw.
        fail(w, "fields of type " + type.name() + " cannot be set from a file");
    }

    RefSpec readRef(const json& v, const ClassInfo* fieldKind, const Where& w, int depth) {
        RefSpec r;
        r.text = v["object"].get<std::string>();
        r.file = file();
        if (r.text.size() < 2 || r.text[0] != '/') fail(w, "reference \"" + r.text + "\" must start with '/'");
        if (v.contains("component")) {
            if (!v["component"].is_string()) fail(w, "\"component\" must be a kind name");
            const std::string k = v["component"].get<std::string>();
            r.component = reflection::findClass(k);
            if (!r.component || !r.component->isComponent) fail(w, "unknown component kind \"" + k + "\"");
            // A named kind may narrow the field's class but not leave it: it must be that class or
            // one derived from it.
            if (fieldKind && !r.component->isA(fieldKind))
                fail(w, "component " + k + " is not a " + fieldKind->name);
        } else {
            r.component = fieldKind;
        }
        r.segments = splitPath(r.text);
        const FileContext& ctx = files_.back();
        if (ctx.isTemplate) {
            // "/Root/Child" in a template means "Child under this template's root".
            if (r.segments.front() != ctx.rootName)
                fail(w, "reference \"" + r.text + "\" leads outside the template (its root is \"" + ctx.rootName + "\")");
            // With a template root named Lamp, "/Lamp/Bulb" written on an object two levels below
            // it is stored as up = 2 and the single name Bulb. The root's name is dropped, so an
            // instance can be renamed without breaking the reference. "/Lamp" alone leaves no
            // names and means the root itself.
            r.segments.erase(r.segments.begin());
            r.fromSceneRoots = false;
            r.up = depth;
        }
        return r;
    }

    // Walks the finished tree (its storage no longer moves), resolving and checking every
    // reference. `ancestors` holds the objects from a root down to `o`'s parent.
    void resolveTree(const SceneBlueprint& bp, const ObjectBlueprint& o, const std::string& parentPath,
                     std::vector<const ObjectBlueprint*>& ancestors) {
        const std::string path = parentPath + "/" + o.name;
        // Pushed before its components are resolved, so the last entry is the object that holds
        // the reference and up = 0 means that object. It is popped again after the children,
        // leaving the list as the caller had it.
        ancestors.push_back(&o);
        for (auto& c : o.components)
            for (auto& [f, v] : c.fields) {
                Where w{bp.file, path, c.cls->name, f->name};
                resolveValue(bp, v, ancestors, w);
            }
        for (auto& ch : o.children) resolveTree(bp, ch, path, ancestors);
        ancestors.pop_back();
    }

    void resolveValue(const SceneBlueprint& bp, const PendingValue& v,
                      const std::vector<const ObjectBlueprint*>& ancestors, const Where& w) {
        if (auto* r = std::get_if<RefSpec>(&v.v)) {
            resolveRef(bp, *r, ancestors, w);
        } else if (auto* l = std::get_if<std::vector<PendingValue>>(&v.v)) {
            // References can sit at any depth in lists and records, so both are walked down to
            // their items; plain values need nothing.
            for (auto& e : *l) resolveValue(bp, e, ancestors, w);
        } else if (auto* rs = std::get_if<RecordSettings>(&v.v)) {
            for (auto& [f, pv] : rs->fields) resolveValue(bp, *pv, ancestors, w);
        }
    }

    void resolveRef(const SceneBlueprint& bp, const RefSpec& r, const std::vector<const ObjectBlueprint*>& ancestors,
                    const Where& where) {
        // A reference written in a template is reported in that template's file, at the place
        // its instance has in the scene.
        Where w = where;
        w.file = r.file;
        const ObjectBlueprint* cur = nullptr;
        size_t i = 0;
        if (r.fromSceneRoots) {
            for (auto& root : bp.roots)
                if (root.name == r.segments[0]) {
                    // Siblings may share a name; the first in file order is taken, here and for
                    // the children below.
                    cur = &root;
                    break;
                }
            i = 1;
        } else {
            // With ancestors Street, Lamp and Arm, and a reference on Arm with up = 1, the index
            // is 3 - 1 - 1 = 1, which is Lamp, the template's root.
            const int idx = static_cast<int>(ancestors.size()) - 1 - r.up;
            cur = idx >= 0 ? ancestors[static_cast<size_t>(idx)] : nullptr;
        }
        // Goes down one name at a time. A name that is not found makes `cur` null, which ends the
        // loop and leads to the error below.
        for (; cur && i < r.segments.size(); ++i) {
            const ObjectBlueprint* next = nullptr;
            for (auto& ch : cur->children)
                if (ch.name == r.segments[i]) {
                    next = &ch;
                    break;
                }
            cur = next;
        }
        if (!cur) fail(w, "reference \"" + r.text + "\" leads nowhere");
        if (r.component) {
            bool has = false;
            // A component of a derived class satisfies a reference to its base class.
            for (auto& c : cur->components) has = has || c.cls->isA(r.component);
            if (!has) fail(w, "reference \"" + r.text + "\" has no " + r.component->name + " component");
        }
        // Can be set through a const reference because `target` is mutable; the rest of the tree
        // stays unchanged in this pass.
        r.target = cur;
    }

    // Held by reference, so the names must outlive the Builder.
    const LayerNames& layers_;
    // The files being expanded, the scene first and the innermost template last. It must not be
    // empty while objects are read.
    std::vector<FileContext> files_;
    size_t entryIndex_ = 0;    // the place of the object being read among its siblings
    size_t objectCount_ = 0;   // objects read so far, in this file and its templates
    size_t maxObjects_ = kSceneObjectLimit;
    // Keeps the parsed JSON and not the finished objects. Each use is read afresh into its own
    // blueprints, since the same reference resolves to a different target in each instance.
    std::map<std::string, json> templates_;  // each template file is read once per build
};

}  // namespace

std::shared_ptr<SceneBlueprint> buildBlueprint(const std::string& file, const LayerNames& layers, std::string& error) {
    try {
        Builder b(layers);
        return b.build(file);
    } catch (const BuildError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
    }
    return nullptr;
}

}  // namespace eng
