/*
 * Turns a JSON scene and the templates it pulls in into a checked tree of plain data, in two
 * passes. The first descends from readObject through components and fields, guided by reflection,
 * with the top of files_ telling it which file it is in; references are kept only as path
 * segments. Once the tree is complete, the second pass follows those segments to objects and
 * stores the pointers. A failed check is thrown as a BuildError carrying its place, and
 * buildBlueprint turns that into a null result with a message.
 */
#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

#include "SceneBlueprint.h"
#include "scene/Resources.h"

// Reading scene and template files into blueprints. The format is described in
// docs/scene-format.md. Values are read guided by the type of the field they go to, so
// [1, 2, 3] is a vector3 for a vector field and a list of three for a list field.

namespace eng {

using nlohmann::json;

namespace {

// The message already names the file and place, so buildBlueprint passes it on unchanged, while it
// puts the file name in front of other exceptions.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The place a message speaks of, narrowed by copying it and filling one more member at each level.
// Empty parts are left out of the text, so the same type serves a whole file or one list element,
// as in: a.json: object "/Door", component Lock, field "keys[2]".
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

// Marked [[noreturn]] so that functions such as readLayer can end on a call to it without a return
// value.
[[noreturn]] void fail(const Where& w, const std::string& what) { throw BuildError(w.text() + ": " + what); }

// Line and column both start at 1, and the column counts bytes, not characters. `byte` is an
// offset from 0: for an "x" on the second line after two spaces, with "{" alone on the first, the
// offset is 4 and the result is "2:3".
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

// Starts at 1 to skip the leading '/', so "/A/B" gives "A" and "B". A trailing slash is kept as an
// empty last segment: "/A/" gives "A" and "", which matches no object because names cannot be
// empty. Text of two or more characters yields at least one segment, which readRef and resolveRef
// rely on when they take the first.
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

// Meant for one build call: a throw leaves entries on files_, and they vanish with the Builder.
class Builder {
public:
    explicit Builder(const LayerNames& layers) : layers_(layers) {}

    std::shared_ptr<SceneBlueprint> build(const std::string& file) {
        auto bp = std::make_shared<SceneBlueprint>();
        bp->file = file;
        const json doc = readJson(file);
        Where w{file};
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            fail(w, "expected an object with an \"objects\" array");
        // With isTemplate false, references written in this file keep all their segments and are
        // looked up from the scene's roots.
        files_.push_back({file, false, ""});
        for (auto& o : doc["objects"]) bp->roots.push_back(readObject(o, "", 0));
        files_.pop_back();
        // Resolving waits until the last root is read, because pushing into the vectors of roots
        // and children can move objects and would leave stored pointers dangling. It also lets a
        // reference name an object that comes later in the file.
        std::vector<const ObjectBlueprint*> ancestors;
        for (auto& r : bp->roots) resolveTree(*bp, r, "", ancestors);
        return bp;
    }

private:
    struct FileContext {
        std::string file;
        bool isTemplate;
        // Empty until readObject knows the root's name; readRef compares the first segment of a
        // template's references with it.
        std::string rootName;
    };

    json readJson(const std::string& file) {
        std::string error;
        auto text = resources::readText(file, error);
        // The text from readText already names the asset, so no place is added here; readTemplate
        // adds the object that asked for it.
        if (!text) throw BuildError(error);
        try {
            return json::parse(*text);
        } catch (const json::parse_error& e) {
            const std::string msg = e.what();
            // The library's message opens with its own exception id and position. Cutting it at
            // "syntax error" avoids giving the position twice, and the whole message is kept if
            // that phrase is absent.
            const auto at = msg.find("syntax error");
            // The parser counts the bytes it has read from 1, so one is taken off to get the
            // offset lineColumn expects; zero is left alone to keep the unsigned value from
            // wrapping.
            throw BuildError(file + ":" + lineColumn(*text, e.byte > 0 ? e.byte - 1 : 0) + ": " +
                             (at != std::string::npos ? msg.substr(at) : msg));
        }
    }

    const std::string& file() const { return files_.back().file; }

    // `depth` counts levels below the current file's root objects (0 for a root).
    ObjectBlueprint readObject(const json& j, const std::string& parentPath, int depth) {
        Where w{file(), parentPath + "/?"};
        // A scene file alone makes files_.size() 1, so depth 63 passes and depth 64 fails. Depth
        // starts again at 0 inside a template, whose entry on files_ adds one to the sum.
        if (depth + static_cast<int>(files_.size()) > 64) fail(w, "objects nest deeper than 64 levels");
        if (!j.is_object()) fail(w, "an object entry must be a JSON object");
        ObjectBlueprint o;
        // The template's root is taken as the starting value, and the keys of this entry are then
        // laid over it: tag, layer or position replace what it had, while components and children
        // are added after its own.
        if (j.contains("template")) {
            if (!j["template"].is_string()) fail(w, "\"template\" must be a path");
            o = readTemplate(j["template"].get<std::string>(), w);
        }
        if (j.contains("name")) {
            if (!j["name"].is_string()) fail(w, "\"name\" must be a string");
            o.name = j["name"].get<std::string>();
        }
        // Checked only after the template is read, so an entry without a "name" inherits the one
        // of the template's root.
        if (o.name.empty()) fail(w, "an object needs a name");
        // References split their text at '/', so a name holding one could never be reached.
        if (o.name.find('/') != std::string::npos) fail(w, "an object name cannot hold '/'");
        // Has to be set before the loop below reads components, since their references are checked
        // against it. A nested template has already been popped here, so the entry on top belongs
        // to the file this object is written in.
        if (depth == 0 && files_.back().isTemplate) files_.back().rootName = o.name;
        const std::string path = parentPath + "/" + o.name;
        w.object = path;
        for (auto& [key, val] : j.items()) {
            if (key == "name" || key == "template") continue;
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
                o.euler = readVec3(val, w, "rotation");
            } else if (key == "scale") {
                o.scale = readVec3(val, w, "scale");
            } else if (key == "components") {
                if (!val.is_array()) fail(w, "\"components\" must be an array");
                for (auto& c : val) o.components.push_back(readComponent(c, path, depth));
            } else if (key == "children") {
                if (!val.is_array()) fail(w, "\"children\" must be an array");
                // The children of an instance are read in the file that places it, not in the
                // template's, so their references follow that file's rules.
                for (auto& c : val) o.children.push_back(readObject(c, path, depth + 1));
            } else {
                fail(w, "unknown key \"" + key + "\"");
            }
        }
        return o;
    }

    ObjectBlueprint readTemplate(const std::string& templateFile, const Where& w) {
        // files_ holds just the chain of files being read, so a template may be used many times
        // side by side but may not contain itself, directly or through another.
        for (auto& f : files_)
            if (f.file == templateFile) fail(w, "template \"" + templateFile + "\" includes itself");
        json doc;
        try {
            doc = readJson(templateFile);
        } catch (const BuildError& e) {
            // Joins both places in one message: the object that names the template, then what went
            // wrong in reading it.
            fail(w, std::string("template: ") + e.what());
        }
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array() || doc["objects"].size() != 1)
            fail(Where{templateFile}, "a template holds exactly one root object in \"objects\"");
        files_.push_back({templateFile, true, ""});
        // Depth restarts at 0 because a template's references count levels up to its own root,
        // wherever that root is placed.
        ObjectBlueprint root = readObject(doc["objects"][0], "", 0);
        files_.pop_back();
        return root;
    }

    int readLayer(const json& v, const Where& w) {
        if (v.is_number_integer()) {
            const int l = v.get<int>();
            if (l < 0 || l > 31) fail(w, "layer " + std::to_string(l) + " is outside 0..31");
            return l;
        }
        if (v.is_string()) {
            const std::string n = v.get<std::string>();
            // Slots without a name are passed over, so an empty string in a file cannot pick one;
            // if two layers share a name, the lower index wins.
            for (int i = 0; i < 32; ++i)
                if (!layers_.names[i].empty() && layers_.names[i] == n) return i;
            fail(w, "unknown layer \"" + n + "\"");
        }
        fail(w, "\"layer\" must be a number or a layer name");
    }

    static Vec3 readVec3(const json& v, const Where& w, const std::string& what) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            fail(w, "\"" + what + "\" must be [x, y, z]");
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    }

    ComponentBlueprint readComponent(const json& j, const std::string& path, int depth) {
        Where w{file(), path};
        if (!j.is_object() || !j.contains("kind") || !j["kind"].is_string())
            fail(w, "a component needs a \"kind\"");
        const std::string kind = j["kind"].get<std::string>();
        ComponentBlueprint c;
        c.cls = reflection::findClass(kind);
        if (!c.cls || !c.cls->isComponent) fail(w, "unknown component kind \"" + kind + "\"");
        // A kind can be known to reflection, and be the type of a reference field, without having
        // a create function; such a kind is refused here, before the world is touched.
        if (!c.cls->create) fail(w, "component kind \"" + kind + "\" cannot be made on its own");
        w.component = kind;
        for (auto& [key, val] : j.items()) {
            if (key == "kind") continue;
            if (key == "enabled") {
                if (!val.is_boolean()) fail(w, "\"enabled\" must be true or false");
                c.enabled = val.get<bool>();
            } else if (key == "fields") {
                if (!val.is_object()) fail(w, "\"fields\" must be an object");
                for (auto& [fname, fval] : val.items()) {
                    Where fw = w;
                    fw.field = fname;
                    const FieldInfo* f = c.cls->findField(fname);
                    if (!f) fail(fw, "unknown field");
                    if (f->readOnly) fail(fw, "the field is read-only");
                    // The field's declared type, not the shape of the JSON, decides how the value
                    // is read. `depth` goes along for references found anywhere inside it.
                    c.fields.emplace_back(f, readValue(fval, f->type.name, fw, depth));
                }
            } else {
                fail(w, "unknown key \"" + key + "\"");
            }
        }
        return c;
    }

    // A JSON value for a field of type `type` (a type name from reflection).
    PendingValue readValue(const json& v, const std::string& type, const Where& w, int depth) {
        // Never returns, as fail throws; the declared PendingValue result only lets it stand in a
        // return statement or a conditional expression.
        auto wrong = [&](const std::string& expected) -> PendingValue {
            fail(w, "expected " + expected + ", got " + std::string(v.type_name()) + " " + v.dump());
        };
        if (type.rfind("list<", 0) == 0) {
            // Takes off "list<" and the closing ">": for "list<int>", 9 characters long, substr(5,
            // 3) leaves "int". Nested lists work the same way through the recursion.
            const std::string element = type.substr(5, type.size() - 6);
            if (!v.is_array()) return wrong(type);
            std::vector<PendingValue> items;
            for (size_t i = 0; i < v.size(); ++i) {
                Where iw = w;
                iw.field += "[" + std::to_string(i) + "]";
                items.push_back(readValue(v[i], element, iw, depth));
            }
            return {std::move(items)};
        }
        if (type == "bool") return v.is_boolean() ? PendingValue{Value(v.get<bool>())} : wrong("true or false");
        if (type == "int") {
            if (!v.is_number_integer()) return wrong("an integer");
            const auto i = v.get<std::int64_t>();
            if (i < INT32_MIN || i > INT32_MAX) fail(w, "integer " + v.dump() + " does not fit in 32 bits");
            return {Value(i)};
        }
        if (type == "float") return v.is_number() ? PendingValue{Value(v.get<double>())} : wrong("a number");
        if (type == "string") return v.is_string() ? PendingValue{Value(v.get<std::string>())} : wrong("a string");
        if (type == "vector2" || type == "vector3" || type == "vector4") {
            // The digit that ends the type name is the number of components, so "vector3" gives 3.
            const size_t n = static_cast<size_t>(type.back() - '0');
            // A vector4 field also takes three numbers, and the fourth becomes 1: [1, 0, 0] is
            // stored as (1, 0, 0, 1).
            const bool rgb = n == 4 && v.is_array() && v.size() == 3;
            if (!v.is_array() || (v.size() != n && !rgb)) return wrong("[" + std::to_string(n) + " numbers]");
            for (auto& x : v)
                if (!x.is_number()) return wrong("numbers");
            if (n == 2) return {Value(Vec2(v[0].get<float>(), v[1].get<float>()))};
            if (n == 3) return {Value(Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>()))};
            return {Value(Vec4(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), rgb ? 1.0f : v[3].get<float>()))};
        }
        if (const EnumInfo* e = reflection::findEnum(type)) {
            int out = 0;
            // Enum values may be given by name, or by a number that has a name in the enum; the
            // failure message lists the names that would do.
            if (v.is_string() && e->valueOf(v.get<std::string>(), out)) return {Value(EnumValue{e, out})};
            if (v.is_number_integer() && e->nameOf(v.get<int>())) return {Value(EnumValue{e, v.get<int>()})};
            std::string names;
            for (auto& [n, x] : e->values) names += (names.empty() ? "" : ", ") + n;
            return wrong("a value of " + type + " (" + names + ")");
        }
        const ClassInfo* cls = reflection::findClass(type);
        if (type == "SceneObject" || (cls && cls->isComponent)) {
            // An explicit null becomes an empty Value, which the second pass skips and the maker
            // hands to the setter.
            if (v.is_null()) return {Value()};
            if (!v.is_object() || !v.contains("object") || !v["object"].is_string())
                return wrong("a reference {\"object\": \"/Path\"} or null");
            return {readRef(v, cls && cls->isComponent ? cls : nullptr, w, depth)};
        }
        if (cls && !cls->isComponent) {
            if (!v.is_object()) return wrong("an object with the fields of " + type);
            RecordSettings rs;
            rs.cls = cls;
            for (auto& [fname, fval] : v.items()) {
                Where fw = w;
                fw.field += "." + fname;
                const FieldInfo* f = cls->findField(fname);
                if (!f) fail(fw, "unknown field");
                // Held through a shared_ptr because a record's settings are themselves one of the
                // kinds of PendingValue, which is incomplete where they are declared.
                rs.fields.emplace_back(f, std::make_shared<PendingValue>(readValue(fval, f->type.name, fw, depth)));
            }
            return {std::move(rs)};
        }
        fail(w, "fields of type " + type + " cannot be set from a file");
    }

    // Checks only what can be told without the tree: the form of the path, the component kind and,
    // in a template, the root's name. Whether the object exists is left to resolveRef.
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
            // A reference may ask for a more derived kind than the field declares, but not for an
            // unrelated one.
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
            // The root's name is dropped after the check, so an instance that gives the root
            // another name does not break references inside the template.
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
        // The object itself goes on the list before its components are visited, because resolveRef
        // counts levels up from the last entry.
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
            for (auto& e : *l) resolveValue(bp, e, ancestors, w);
        } else if (auto* rs = std::get_if<RecordSettings>(&v.v)) {
            // The place is not narrowed for list elements or record fields, so messages from this
            // pass name the component's field as a whole.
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
            // Among objects of the same name the first in file order is taken, here and among the
            // children below.
            for (auto& root : bp.roots)
                if (root.name == r.segments[0]) {
                    cur = &root;
                    break;
                }
            i = 1;
        } else {
            // `up` is counted from the referring object, which is the last ancestor. For a
            // template root placed under A/B and a reference held by its direct child, there are 4
            // entries and `up` is 1, so the index is 4 - 1 - 1 = 2, the template's root.
            const int idx = static_cast<int>(ancestors.size()) - 1 - r.up;
            cur = idx >= 0 ? ancestors[static_cast<size_t>(idx)] : nullptr;
        }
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
            // isA lets a derived component satisfy a reference to its base kind.
            for (auto& c : cur->components) has = has || c.cls->isA(r.component);
            if (!has) fail(w, "reference \"" + r.text + "\" has no " + r.component->name + " component");
        }
        // The tree is walked as const, and `target` can be written because it is mutable. It
        // points into this very blueprint, so it is of use only while that blueprint lives and is
        // not copied.
        r.target = cur;
    }

    // Held by reference, so the names must outlive the Builder.
    const LayerNames& layers_;
    std::vector<FileContext> files_;
};

}  // namespace

// `error` is written only on failure, together with a null result.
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
