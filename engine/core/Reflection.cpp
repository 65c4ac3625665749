/*
 * Keeps classes and enums registered by name and by C++ type, and uses them to find members and
 * call methods with run-time values. Registration fills in the info that addClass or addEnum
 * returns; member lookups then follow the base links from the most derived class upward.
 * reflection::call relies on pickMethod to score the overloads, and turns a failed choice into a
 * ReflectionError. The registry takes no lock, so registration must not overlap with lookups on
 * other threads.
 */
#include "core/Reflection.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "core/Bind.h"
#include "core/Component.h"

namespace eng {

namespace {
// The name maps own the infos and the type maps only point at them. Each info is allocated on its
// own, so pointers and references handed out stay good as the maps grow.
struct Registry {
    std::map<std::string, std::unique_ptr<ClassInfo>> classes;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    std::map<std::string, std::unique_ptr<EnumInfo>> enums;
    std::unordered_map<std::type_index, EnumInfo*> enumsByType;

    Registry() {
        auto base = std::make_unique<ClassInfo>();
        base->name = "Component";
        base->type = typeid(Component);
        base->isComponent = true;
        byType[base->type] = base.get();
        classes["Component"] = std::move(base);
    }
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

std::string MethodInfo::signature() const {
    std::string s = name + "(";
    for (size_t i = 0; i < params.size(); ++i) s += (i ? ", " : "") + params[i].name();
    return s + ")";
}

// If two names share a value, the first listed is returned. The pointer reaches into the stored
// name, so it is good only while values is left unchanged.
const char* EnumInfo::nameOf(int v) const {
    for (auto& [n, x] : values)
        if (x == v) return n.c_str();
    return nullptr;
}

// out is written only on success. For "GLanguage.en" the nine-letter enum name and the dot are cut
// off, leaving "en"; a bare "GLanguage." fails the length test and is looked up whole.
bool EnumInfo::valueOf(const std::string& n, int& out) const {
    std::string key = n;
    // Accept "GLanguage.en" as well as "en".
    if (key.size() > name.size() + 1 && key.compare(0, name.size(), name) == 0 && key[name.size()] == '.')
        key = key.substr(name.size() + 1);
    for (auto& [vn, x] : values)
        if (vn == key) {
            out = x;
            return true;
        }
    return false;
}

// The walk starts at this class, so a derived field hides a base field of the same name.
const FieldInfo* ClassInfo::findField(const std::string& fieldName) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (auto& f : c->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

std::vector<const MethodInfo*> ClassInfo::findMethods(const std::string& methodName) const {
    // Most derived first; a base method with the same arguments as one already found is
    // overridden by it, not an overload beside it.
    auto sameParams = [](const MethodInfo& a, const MethodInfo& b) {
        if (a.params.size() != b.params.size()) return false;
        for (size_t i = 0; i < a.params.size(); ++i)
            if (a.params[i].name() != b.params[i].name()) return false;
        return true;
    };
    std::vector<const MethodInfo*> out;
    for (const ClassInfo* c = this; c; c = c->base)
        for (auto& m : c->methods) {
            if (m.name != methodName) continue;
            bool overridden = false;
            for (const MethodInfo* seen : out)
                if (sameParams(*seen, m)) overridden = true;
            if (!overridden) out.push_back(&m);
        }
    return out;
}

// Pointers are compared, which works because the registry keeps one ClassInfo per name. A class
// counts as its own kind.
bool ClassInfo::isA(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->base)
        if (c == other) return true;
    return false;
}

// Candidates with the wrong argument count, or with an argument scoring 0, are out; of the rest
// the highest sum wins. Being more derived gives no advantage: a base overload with other
// parameter types and an equal best sum makes the call ambiguous. error is written only when null
// is returned.
const MethodInfo* ClassInfo::pickMethod(const std::string& methodName, const ValueList& args,
                                        std::string& error) const {
    const auto candidates = findMethods(methodName);
    if (candidates.empty()) {
        error = name + " has no method \"" + methodName + "\"";
        return nullptr;
    }
    const MethodInfo* best = nullptr;
    // Starts below 0 so that a method without parameters, whose sum is 0, can still win.
    int bestScore = -1;
    bool tie = false;
    for (const MethodInfo* m : candidates) {
        if (m->params.size() != args.size()) continue;
        int score = 0;
        bool fits = true;
        for (size_t i = 0; i < args.size() && fits; ++i) {
            const int s = m->params[i].score(args[i]);
            if (s == 0) fits = false;
            score += s;
        }
        if (!fits) continue;
        if (score > bestScore) {
            best = m;
            bestScore = score;
            // A better match cancels an earlier tie: sums of 2, 2 and 3 pick the third.
            tie = false;
        } else if (score == bestScore) {
            tie = true;
        }
    }
    if (!best || tie) {
        std::string given;
        for (size_t i = 0; i < args.size(); ++i) given += (i ? ", " : "") + args[i].typeName();
        error = (tie ? "ambiguous call " : "no overload of ") + name + "." + methodName + " takes (" + given +
                "); there are:";
        for (const MethodInfo* m : candidates) error += " " + m->signature();
        return nullptr;
    }
    return best;
}

namespace reflection {

ClassInfo& addClass(const std::string& name, std::type_index type) {
    Registry& r = registry();
    auto it = r.classes.find(name);
    // A known name returns the existing info and ignores type, so the caller may get one that is
    // already filled.
    if (it != r.classes.end()) return *it->second;
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->type = type;
    ClassInfo* raw = info.get();
    r.byType[type] = raw;
    r.classes[name] = std::move(info);
    return *raw;
}

const ClassInfo* findClass(const std::string& name) {
    auto& c = registry().classes;
    auto it = c.find(name);
    return it == c.end() ? nullptr : it->second.get();
}

const ClassInfo* findClass(std::type_index type) {
    auto& c = registry().byType;
    auto it = c.find(type);
    return it == c.end() ? nullptr : it->second;
}

EnumInfo& addEnum(const std::string& name, std::type_index type) {
    Registry& r = registry();
    auto it = r.enums.find(name);
    if (it != r.enums.end()) return *it->second;
    auto info = std::make_unique<EnumInfo>();
    info->name = name;
    info->type = type;
    EnumInfo* raw = info.get();
    r.enumsByType[type] = raw;
    r.enums[name] = std::move(info);
    return *raw;
}

const EnumInfo* findEnum(const std::string& name) {
    auto& e = registry().enums;
    auto it = e.find(name);
    return it == e.end() ? nullptr : it->second.get();
}

const EnumInfo* findEnum(std::type_index type) {
    auto& e = registry().enumsByType;
    auto it = e.find(type);
    return it == e.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> allClasses() {
    std::vector<const ClassInfo*> out;
    for (auto& [n, c] : registry().classes) out.push_back(c.get());
    return out;
}

// The type of self is lost here, so the caller must pass an object of the class that cls
// describes.
Value call(const ClassInfo& cls, void* self, const std::string& methodName, const ValueList& args) {
    std::string error;
    const MethodInfo* m = cls.pickMethod(methodName, args, error);
    if (!m) throw ReflectionError(error);
    return m->invoke(self, args);
}

}  // namespace reflection

const ClassInfo* classInfoFor(const std::type_info& type) { return reflection::findClass(type); }

namespace detail {
void throwType(const std::string& expected, const Value& got) {
    throw ReflectionError("expected " + expected + ", got " + got.typeName() +
                          (got.type() == Value::Type::None ? "" : " " + got.toString(true)));
}
void throwRange(const std::string& expected, const Value& got, const std::string& range) {
    throw ReflectionError("expected " + expected + ", got " + got.toString(true) + ", beyond " + range);
}
TypeDesc shaped(TypeShape shape) {
    TypeDesc d;
    d.shape = shape;
    return d;
}
// For callers that cannot go on without the info: a missing registration throws instead of giving
// null.
const ClassInfo& recordInfo(const std::type_info& type) {
    const ClassInfo* c = reflection::findClass(type);
    if (!c) throw ReflectionError(std::string("record type is not registered: ") + type.name());
    return *c;
}
const EnumInfo& enumInfo(const std::type_info& type) {
    const EnumInfo* e = reflection::findEnum(type);
    if (!e) throw ReflectionError(std::string("enumeration is not registered: ") + type.name());
    return *e;
}
}  // namespace detail

Ref<SceneObject> Convert<Ref<SceneObject>>::from(const Value& v) {
    switch (v.type()) {
        case Value::Type::None: return {};
        case Value::Type::Object: return v.asObject();
        // A component stands for the object it is on; if the reference no longer resolves, the
        // result is empty, as for None.
        case Value::Type::Component: {
            Component* c = v.asComponent().get();
            return c ? Ref<SceneObject>(c->object()) : Ref<SceneObject>();
        }
        default: detail::throwType("SceneObject", v);
    }
}

}  // namespace eng
