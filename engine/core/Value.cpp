/*
 * Turns values of many types into text and type names, and compares two of them by meaning. An
 * object or component reference whose target is gone prints as none and compares equal to none.
 * The helper number() formats the floating-point parts of toString, and lists recurse through
 * toString and valuesEqual for their elements.
 */
#include "core/Value.h"

#include <cmath>
#include <cstdio>

#include "core/Component.h"
#include "core/Reflection.h"
#include "core/SceneObject.h"

namespace eng {

// A reference counts as none once its target is gone, so callers need not tell a dead reference
// from an unset one.
bool Value::isNone() const {
    switch (type()) {
        case Type::None: return true;
        case Type::Object: return !asObject();
        case Type::Component: return !asComponent();
        default: return false;
    }
}

// An int widens here; a type other than int or float makes std::get throw std::bad_variant_access.
double Value::asFloat() const {
    if (type() == Type::Int) return static_cast<double>(asInt());
    return std::get<double>(v_);
}

static std::string number(double d) {
    // Shortest text that reads back as the same float: most values the game uses are short.
    char buf[64];
    // One third as a float fails to read back at 6 and 7 digits and stops at 8 as 0.33333334,
    // while 0.1 stops at 6. NaN equals nothing, so it runs on to 17.
    for (int prec = 6; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        if (static_cast<float>(std::strtod(buf, nullptr)) == static_cast<float>(d)) break;
    }
    return buf;
}

std::string Value::toString(bool quoteStrings) const {
    switch (type()) {
        case Type::None: return "none";
        case Type::Bool: return asBool() ? "true" : "false";
        case Type::Int: return std::to_string(asInt());
        case Type::Float: return number(asFloat());
        case Type::String: return quoteStrings ? "\"" + asString() + "\"" : asString();
        case Type::Vector2: return "(" + number(asVec2().x) + ", " + number(asVec2().y) + ")";
        case Type::Vector3: {
            const Vec3 v = asVec3();
            return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
        }
        case Type::Vector4: {
            const Vec4 v = asVec4();
            return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ", " + number(v.w) + ")";
        }
        case Type::Enum: {
            const EnumValue e = asEnum();
            const char* n = e.info ? e.info->nameOf(e.value) : nullptr;
            // A value without a name, or an enum without type info, prints as its plain number; a
            // named one prints like Color.Red.
            if (!n) return std::to_string(e.value);
            return e.info->name + "." + n;
        }
        case Type::Object: {
            SceneObject* o = asObject().get();
            return o ? o->path() : "none";
        }
        case Type::Component: {
            Component* c = asComponent().get();
            return c && c->object() ? c->object()->path() + ":" + c->kindName() : "none";
        }
        case Type::List: {
            std::string s = "[";
            const auto& l = asList();
            // Nested strings are quoted whatever the caller asked for: the string a and the int 1
            // give ["a", 1].
            for (size_t i = 0; i < l.size(); ++i) s += (i ? ", " : "") + l[i].toString(true);
            return s + "]";
        }
        case Type::Record: {
            const RecordPtr r = asRecord();
            return r.info ? r.info->name + "{}" : "record";
        }
    }
    return "?";
}

const char* Value::typeName(Type t) {
    // Indexed by the type's number, so the order must follow Value::Type.
    static const char* names[] = {"none",    "bool",    "int",    "float",     "string", "vector2", "vector3",
                                  "vector4", "enum",    "object", "component", "list",   "record"};
    return names[static_cast<int>(t)];
}

// Gives the exact enum, record or component type when it is known and the general name otherwise,
// as for a component that is gone.
std::string Value::typeName() const {
    if (type() == Type::Enum && asEnum().info) return asEnum().info->name;
    if (type() == Type::Record && asRecord().info) return asRecord().info->name;
    if (type() == Type::Component && asComponent()) return asComponent().get()->kindName();
    return typeName(type());
}

bool valuesEqual(const Value& a, const Value& b) {
    using T = Value::Type;
    // Comes before the type checks, so an unset value equals a dead reference of either kind.
    if (a.isNone() && b.isNone()) return true;
    if (a.isNumber() && b.isNumber()) {
        // Two ints compare exactly; a mixed pair compares as doubles, so 2 equals 2.0.
        if (a.type() == T::Int && b.type() == T::Int) return a.asInt() == b.asInt();
        return a.asFloat() == b.asFloat();
    }
    // Two enums must share their type info as well as the number, while an enum against a plain
    // number goes by value alone.
    if (a.type() == T::Enum && b.type() == T::Enum)
        return a.asEnum().info == b.asEnum().info && a.asEnum().value == b.asEnum().value;
    if (a.type() == T::Enum && b.isNumber()) return a.asEnum().value == b.asFloat();
    if (b.type() == T::Enum && a.isNumber()) return b.asEnum().value == a.asFloat();
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case T::Bool: return a.asBool() == b.asBool();
        case T::String: return a.asString() == b.asString();
        case T::Vector2: return a.asVec2() == b.asVec2();
        case T::Vector3: return a.asVec3() == b.asVec3();
        case T::Vector4: return a.asVec4() == b.asVec4();
        case T::Object: return a.asObject().get() == b.asObject().get();
        case T::Component: return a.asComponent().get() == b.asComponent().get();
        // Records compare by address: two with the same contents in different places differ.
        case T::Record: return a.asRecord().address == b.asRecord().address;
        case T::List: {
            const auto &x = a.asList(), &y = b.asList();
            if (x.size() != y.size()) return false;
            for (size_t i = 0; i < x.size(); ++i)
                if (!valuesEqual(x[i], y[i])) return false;
            return true;
        }
        default: return false;
    }
}

}  // namespace eng
