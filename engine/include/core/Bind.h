#pragma once
// Binding tables: how a class publishes its fields and methods to reflection.
//
//   void Gsen::bind(eng::ClassBuilder<Gsen>& c) {
//       c.field("Jinbi", &Gsen::Jinbi);
//       c.staticField("gse", &Gsen::gse);
//       c.method("SaveDate", &Gsen::SaveDate);
//       c.method("GetChusheng", eng::overload<int>(&Gsen::GetChusheng));
//   }
//   eng::registerComponent<Gsen>("Gsen");      // in the subsystem's register_*.cpp
//
// An enumeration is declared in the same table that uses it:
//
//   void Gauge::bind(eng::ClassBuilder<Gauge>& c) {
//       c.enumeration<Gauge::Mode>("GaugeMode", {{"Slow", 0}, {"Fast", 1}});
//       c.field("mode", &Gauge::mode);
//       c.field("laps", &Gauge::laps);            // std::deque<Lap>: Lap may register later
//   }
//
// Supported field, argument and result types: bool, the integer types (values outside the
// type's range are refused), float, double, std::string, Vec2, Vec3, Vec4, Colour8, Quat (a
// rotation), Curve, AssetRef<T>, registered enumerations, Ref<SceneObject>, Ref<SomeComponent>,
// registered plain records (by value, or std::shared_ptr to one: none when empty), and
// std::vector, std::deque or std::list of any of these. A record or enumeration is looked up
// when a value of it is first converted, so the order of registration does not matter.
//
// Sections: conversions between C++ values and Value (Convert<T> for each type); the builder
// (ClassBuilder: fields, properties, methods, enumerations); registration.
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/Component.h"
#include "core/FieldTypes.h"
#include "core/Reflection.h"
#include "core/SceneObject.h"

namespace eng {

// ---- conversions between C++ values and Value ---------------------------------------------------
//
// Each Convert<T> is the type's one descriptor: name(), score() and the conversions to and from
// a console value, and desc(), what the scene loader reads it as. A type of its own adds one
// Convert and nothing else.

template <class T, class = void>
struct Convert;  // no conversion for this type: a compile error names it

namespace detail {
[[noreturn]] void throwType(const std::string& expected, const Value& got);
[[noreturn]] void throwRange(const std::string& expected, const Value& got, const std::string& range);
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
/// Sequence containers bind as lists: std::vector, std::deque and std::list.
template <class T>
struct IsSequence : std::false_type {};
template <class T>
struct IsSequence<std::vector<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsSequence<std::deque<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsSequence<std::list<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsSharedRecord : std::false_type {};
template <class T>
struct IsSharedRecord<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsAssetRef : std::false_type {};
template <class T>
struct IsAssetRef<AssetRef<T>> : std::true_type {};
/// Class types with a conversion of their own; every other class type is a plain record.
template <class T>
struct HasOwnConvert
    : std::bool_constant<IsRef<T>::value || IsSequence<T>::value || IsAssetRef<T>::value || IsSharedRecord<T>::value ||
                         std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                         std::is_same_v<T, Vec4> || std::is_same_v<T, Quat> || std::is_same_v<T, Colour8> ||
                         std::is_same_v<T, Curve>> {};
template <class T>
struct IsRecordType : std::bool_constant<std::is_class_v<T> && !HasOwnConvert<T>::value> {};
const ClassInfo& recordInfo(const std::type_info& type);  // throws when the record is not registered
const EnumInfo& enumInfo(const std::type_info& type);
TypeDesc shaped(TypeShape shape);
/// The message of what `convert` throws, or "" when it converts.
template <class F>
std::string refusal(F&& convert) {
    try {
        convert();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}
}  // namespace detail

template <>
struct Convert<bool> {
    static std::string name() { return "bool"; }
    static TypeDesc desc() { return detail::shaped(TypeShape::Bool); }
    static int score(const Value& v) { return v.type() == Value::Type::Bool ? 2 : 0; }
    static Value to(bool b) { return Value(b); }
    static bool from(const Value& v) {
        if (v.type() != Value::Type::Bool) detail::throwType(name(), v);
        return v.asBool();
    }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    // The range a value of T holds, within what a console integer holds.
    static constexpr std::int64_t lo() {
        return std::is_signed_v<T> ? std::int64_t(std::numeric_limits<T>::min()) : 0;
    }
    static constexpr std::int64_t hi() {
        return std::numeric_limits<T>::max() > std::uint64_t(INT64_MAX) ? INT64_MAX
                                                                       : std::int64_t(std::numeric_limits<T>::max());
    }
    static std::string name() { return "int"; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::Int);
        d.minInt = lo();
        d.maxInt = hi();
        return d;
    }
    static int score(const Value& v) {
        if (v.type() == Value::Type::Int) return 2;
        if (v.type() == Value::Type::Enum) return 1;
        return 0;
    }
    static Value to(T i) { return Value(std::int64_t(i)); }
    static T from(const Value& v) {
        std::int64_t i = 0;
        if (v.type() == Value::Type::Int) i = v.asInt();
        else if (v.type() == Value::Type::Enum) i = v.asEnum().value;
        else detail::throwType(name(), v);
        if (i < lo() || i > hi()) detail::throwRange(name(), v, std::to_string(lo()) + " to " + std::to_string(hi()));
        return static_cast<T>(i);
    }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string name() { return "float"; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::Float);
        d.single = sizeof(T) <= sizeof(float);
        return d;
    }
    static int score(const Value& v) {
        return v.type() == Value::Type::Float ? 2 : v.type() == Value::Type::Int ? 1 : 0;
    }
    static Value to(T f) { return Value(double(f)); }
    static T from(const Value& v) {
        if (!v.isNumber()) detail::throwType(name(), v);
        const double d = v.asFloat();
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<T>::max()))
            detail::throwRange(name(), v, "the float range");
        return static_cast<T>(d);
    }
};

template <>
struct Convert<std::string> {
    static std::string name() { return "string"; }
    static TypeDesc desc() { return detail::shaped(TypeShape::String); }
    static int score(const Value& v) { return v.type() == Value::Type::String ? 2 : 0; }
    static Value to(const std::string& s) { return Value(s); }
    static std::string from(const Value& v) {
        if (v.type() != Value::Type::String) detail::throwType(name(), v);
        return v.asString();
    }
};

template <class V, Value::Type Tag, int N>
struct ConvertVec {
    static std::string name() { return "vector" + std::to_string(N); }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::Vector);
        d.minSize = d.maxSize = N;
        return d;
    }
    static int score(const Value& v) { return v.type() == Tag ? 2 : 0; }
    static Value to(const V& x) { return Value(x); }
    static V from(const Value& v) {
        if (v.type() != Tag) detail::throwType(name(), v);
        if constexpr (N == 2) return v.asVec2();
        else if constexpr (N == 3) return v.asVec3();
        else return v.asVec4();
    }
};
template <>
struct Convert<Vec2> : ConvertVec<Vec2, Value::Type::Vector2, 2> {};
template <>
struct Convert<Vec3> : ConvertVec<Vec3, Value::Type::Vector3, 3> {};
template <>
struct Convert<Vec4> {
    // Colours are vector4; a vector3 is taken as an opaque colour.
    static std::string name() { return "vector4"; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::Vector);
        d.minSize = 3;
        d.maxSize = 4;
        return d;
    }
    static int score(const Value& v) {
        return v.type() == Value::Type::Vector4 ? 2 : v.type() == Value::Type::Vector3 ? 1 : 0;
    }
    static Value to(const Vec4& x) { return Value(x); }
    static Vec4 from(const Value& v) {
        if (v.type() == Value::Type::Vector4) return v.asVec4();
        if (v.type() == Value::Type::Vector3) return Vec4(v.asVec3(), 1.0f);
        detail::throwType(name(), v);
    }
};

/// An 8-bit colour: (r, g, b, a) in 0..255 in the console; [r, g, b] or [r, g, b, a] in files.
template <>
struct Convert<Colour8> {
    static std::string name() { return "colour8"; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::Vector);
        d.minSize = 3;
        d.maxSize = 4;
        d.check = [](const Value& v) { return detail::refusal([&] { from(v); }); };
        return d;
    }
    static int score(const Value& v) {
        return v.type() == Value::Type::Vector4 ? 2 : v.type() == Value::Type::Vector3 ? 1 : 0;
    }
    static Value to(const Colour8& c) { return Value(Vec4(c.r, c.g, c.b, c.a)); }
    static Colour8 from(const Value& v) {
        Vec4 x;
        if (v.type() == Value::Type::Vector4) x = v.asVec4();
        else if (v.type() == Value::Type::Vector3) x = Vec4(v.asVec3(), 255.0f);
        else detail::throwType(name(), v);
        std::uint8_t out[4];
        for (int i = 0; i < 4; ++i) {
            if (!(x[i] >= 0.0f && x[i] <= 255.0f) || x[i] != std::floor(x[i]))
                detail::throwRange(name(), v, "whole numbers 0 to 255");
            out[i] = static_cast<std::uint8_t>(x[i]);
        }
        return Colour8{out[0], out[1], out[2], out[3]};
    }
};

/// A rotation: Euler degrees (x, y, z), applied z, then x, then y, in the console and in files;
/// a vector4 (x, y, z, w) is taken as a quaternion.
template <>
struct Convert<Quat> {
    static std::string name() { return "rotation"; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::Vector);
        d.quaternion = true;
        d.minSize = 3;
        d.maxSize = 4;
        d.check = [](const Value& v) { return detail::refusal([&] { from(v); }); };
        return d;
    }
    static int score(const Value& v) {
        return v.type() == Value::Type::Vector3 ? 2 : v.type() == Value::Type::Vector4 ? 1 : 0;
    }
    static Value to(const Quat& q) { return Value(toEuler(q)); }
    static Quat from(const Value& v) {
        if (v.type() == Value::Type::Vector3) return fromEuler(v.asVec3());
        if (v.type() == Value::Type::Vector4) {
            if (auto q = quaternionOf(v.asVec4())) return *q;
            detail::throwRange(name(), v, "a quaternion of non-zero length");
        }
        detail::throwType(name(), v);
    }
};

/// A curve: a list of keys (time, value, in-tangent, out-tangent), in increasing time.
template <>
struct Convert<Curve> {
    static std::string name() { return "curve"; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::List);
        d.element = [] {
            TypeDesc k = detail::shaped(TypeShape::Vector);
            k.minSize = k.maxSize = 4;
            k.nameOf = [] { return std::string("curve key [time, value, in, out]"); };
            k.score = [](const Value& v) { return v.type() == Value::Type::Vector4 ? 2 : 0; };
            return k;
        };
        d.check = [](const Value& v) { return detail::refusal([&] { from(v); }); };
        return d;
    }
    static int score(const Value& v) {
        if (v.type() != Value::Type::List) return 0;
        for (auto& e : v.asList())
            if (e.type() != Value::Type::Vector4) return 0;
        return 2;
    }
    static Value to(const Curve& c) {
        ValueList out;
        for (auto& k : c.keys) out.push_back(Value(Vec4(k.time, k.value, k.in, k.out)));
        return Value(std::move(out));
    }
    static Curve from(const Value& v) {
        if (score(v) == 0) detail::throwType(name(), v);
        Curve c;
        for (auto& e : v.asList()) {
            const Vec4 k = e.asVec4();
            c.keys.push_back(CurveKey{k.x, k.y, k.z, k.w});
        }
        if (std::string why = Curve::problemWith(c.keys); !why.empty()) throw ReflectionError(why);
        return c;
    }
};

/// An asset by path: a string in the console and in files ("" or null for none).
template <class T>
struct Convert<AssetRef<T>> {
    static std::string name() { return "asset path"; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::String);
        d.nullable = true;
        // A loader that reads names of its own (the mesh primitives) says so with namesFile.
        if constexpr (requires { AssetLoader<T>::namesFile; })
            d.asset = AssetLoader<T>::namesFile;
        else
            d.asset = true;
        return d;
    }
    static int score(const Value& v) { return v.type() == Value::Type::String ? 2 : v.type() == Value::Type::None ? 1 : 0; }
    static Value to(const AssetRef<T>& a) { return Value(a.path); }
    static AssetRef<T> from(const Value& v) {
        AssetRef<T> a;
        if (v.type() == Value::Type::String) a.path = v.asString();
        else if (v.type() != Value::Type::None) detail::throwType(name(), v);
        return a;
    }
};

template <class E>
struct Convert<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const EnumInfo& info() { return detail::enumInfo(typeid(E)); }
    static std::string name() { return info().name; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::Enum);
        d.enumeration = [] { return &info(); };
        return d;
    }
    static int score(const Value& v) {
        if (v.type() == Value::Type::Enum) return v.asEnum().info == &info() ? 2 : 0;
        if (v.type() == Value::Type::Int) return 1;
        if (v.type() == Value::Type::String) {
            int tmp;
            return info().valueOf(v.asString(), tmp) ? 1 : 0;
        }
        return 0;
    }
    static Value to(E e) { return Value(EnumValue{&info(), static_cast<int>(e)}); }
    static E from(const Value& v) {
        if (v.type() == Value::Type::Enum && v.asEnum().info == &info()) return static_cast<E>(v.asEnum().value);
        if (v.type() == Value::Type::Int) {
            if (v.asInt() < INT32_MIN || v.asInt() > INT32_MAX) detail::throwRange(name(), v, "32 bits");
            return static_cast<E>(v.asInt());
        }
        if (v.type() == Value::Type::String) {
            int out;
            if (info().valueOf(v.asString(), out)) return static_cast<E>(out);
        }
        detail::throwType(name(), v);
    }
};

template <>
struct Convert<Ref<SceneObject>> {
    static std::string name() { return "SceneObject"; }
    static TypeDesc desc() { return detail::shaped(TypeShape::Object); }
    static int score(const Value& v) {
        switch (v.type()) {
            case Value::Type::Object: return 2;
            case Value::Type::None:
            case Value::Type::Component: return 1;
            default: return 0;
        }
    }
    static Value to(const Ref<SceneObject>& r) { return Value(r); }
    static Ref<SceneObject> from(const Value& v);
};


template <class C>
struct Convert<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static std::string name() {
        const ClassInfo* ci = reflection::findClass(typeid(C));
        return ci ? ci->name : "Component";
    }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::Component);
        d.cls = [] { return reflection::findClass(typeid(C)); };
        return d;
    }
    static int score(const Value& v) {
        if (v.type() == Value::Type::None) return 1;
        if (v.type() == Value::Type::Component) return dynamic_cast<C*>(v.asComponent().get()) ? 2 : 0;
        // An object stands for its component of the kind, when it has one.
        if (v.type() == Value::Type::Object) return v.asObject() && v.asObject().get()->template getComponent<C>() ? 1 : 0;
        return 0;
    }
    static Value to(const Ref<C>& r) { return Value(Ref<Component>(r.get())); }
    static Ref<C> from(const Value& v) {
        if (v.isNone()) return {};
        Component* c = nullptr;
        if (v.type() == Value::Type::Component) c = v.asComponent().get();
        else if (v.type() == Value::Type::Object && v.asObject()) c = v.asObject().get()->template getComponent<C>();
        else detail::throwType(name(), v);
        C* t = dynamic_cast<C*>(c);
        if (!t) detail::throwType(name(), v);
        return Ref<C>(t);
    }
};

template <class S>
struct Convert<S, std::enable_if_t<detail::IsSequence<S>::value>> {
    using T = typename detail::IsSequence<S>::Element;
    static std::string name() { return "list<" + Convert<T>::name() + ">"; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::List);
        d.element = [] {
            TypeDesc e = Convert<T>::desc();
            e.nameOf = [] { return Convert<T>::name(); };
            e.score = [](const Value& v) { return Convert<T>::score(v); };
            return e;
        };
        return d;
    }
    static int score(const Value& v) {
        if (v.type() != Value::Type::List) return 0;
        int s = 2;
        for (auto& e : v.asList()) s = std::min(s, Convert<T>::score(e));
        return s;
    }
    static Value to(const S& xs) {
        ValueList out;
        out.reserve(xs.size());
        for (auto& x : xs) out.push_back(Convert<T>::to(x));
        return Value(std::move(out));
    }
    static S from(const Value& v) {
        if (v.type() != Value::Type::List) detail::throwType(name(), v);
        S out;
        for (auto& e : v.asList()) out.push_back(Convert<T>::from(e));
        return out;
    }
};

/// Plain records: any class type not covered above. They must be registered (registerRecord)
/// before a value of them is first converted; binding a field of one may come earlier.
template <class R>
struct Convert<R, std::enable_if_t<detail::IsRecordType<R>::value>> {
    static std::string name() { return detail::recordInfo(typeid(R)).name; }
    static TypeDesc desc() {
        TypeDesc d = detail::shaped(TypeShape::Record);
        d.cls = [] { return &detail::recordInfo(typeid(R)); };
        return d;
    }
    static int score(const Value& v) {
        return v.type() == Value::Type::Record && v.asRecord().info == &detail::recordInfo(typeid(R)) ? 2 : 0;
    }
    static Value to(const R& r) { return Value(RecordPtr{&detail::recordInfo(typeid(R)), const_cast<R*>(&r)}); }
    static R from(const Value& v) {
        if (score(v) == 0) detail::throwType(name(), v);
        return *static_cast<R*>(v.asRecord().address);
    }
};

/// A record held by shared pointer: the record in place, or none when empty. Set from a record,
/// it holds a copy.
template <class R>
struct Convert<std::shared_ptr<R>, std::enable_if_t<detail::IsRecordType<R>::value>> {
    static std::string name() { return Convert<R>::name(); }
    static TypeDesc desc() { return Convert<R>::desc(); }
    static int score(const Value& v) { return v.type() == Value::Type::None ? 1 : Convert<R>::score(v); }
    static Value to(const std::shared_ptr<R>& p) { return p ? Convert<R>::to(*p) : Value(); }
    static std::shared_ptr<R> from(const Value& v) {
        if (v.isNone()) return nullptr;
        return std::make_shared<R>(Convert<R>::from(v));
    }
};

/// A view of a field for paths: records and lists of records are read in place.
template <class T>
Value viewOf(T& x) {
    if constexpr (detail::IsSequence<T>::value) {
        using E = typename detail::IsSequence<T>::Element;
        if constexpr (detail::IsRecordType<E>::value) {
            ValueList out;
            for (auto& e : x) out.push_back(Convert<E>::to(e));
            return Value(std::move(out));
        } else {
            return Convert<T>::to(x);
        }
    } else {
        return Convert<T>::to(x);
    }
}

/// A result handed out of a call: records (and lists of them) returned by value would be views
/// of a temporary, so they are moved into storage the Value keeps alive.
template <class T>
Value resultOf(T&& result) {
    using V = std::decay_t<T>;
    if constexpr (detail::IsRecordType<V>::value) {
        auto kept = std::make_shared<V>(std::forward<T>(result));
        Value v = Convert<V>::to(*kept);
        RecordPtr r = v.asRecord();
        r.keep = kept;
        return Value(r);
    } else if constexpr (detail::IsSequence<V>::value) {
        using E = typename detail::IsSequence<V>::Element;
        if constexpr (detail::IsRecordType<E>::value) {
            auto kept = std::make_shared<V>(std::forward<T>(result));
            ValueList out;
            for (auto& e : *kept) {
                RecordPtr r = Convert<E>::to(e).asRecord();
                r.keep = std::shared_ptr<void>(kept, &e);
                out.push_back(Value(r));
            }
            return Value(std::move(out));
        } else {
            return Convert<V>::to(result);
        }
    } else {
        return Convert<V>::to(result);
    }
}

// ---- the builder ---------------------------------------------------------------------------------

/// Picks one overload by its exact parameter list: overload<int, std::string>(&T::Hit).
template <class... A>
struct OverloadOf {
    // Giving the parameter types leaves just the class and the result to be deduced, which is what
    // selects one function from an overloaded name. The three forms serve plain members, const
    // members and static functions.
    template <class C, class R>
    constexpr auto operator()(R (C::*fn)(A...)) const {
        return fn;
    }
    template <class C, class R>
    constexpr auto operator()(R (C::*fn)(A...) const) const {
        return fn;
    }
    template <class R>
    constexpr auto operator()(R (*fn)(A...)) const {
        return fn;
    }
};
template <class... A>
inline constexpr OverloadOf<A...> overload{};

template <class C>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class T>
    ClassBuilder& field(const std::string& name, T C::*member) {
        FieldInfo f;
        f.name = name;
        f.type = desc<T>();
        f.get = [member](void* self) { return viewOf(cast(self)->*member); };
        // The conversion finishes before the assignment, so a Value of the wrong type throws and
        // leaves the field unchanged.
        f.set = [member](void* self, const Value& v) { cast(self)->*member = Convert<T>::from(v); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// Makes the field or property added last read-only: c.field("pk", &packet::pk).readOnly();
    ClassBuilder& readOnly() {
        if (!info_.fields.empty()) info_.fields.back().readOnly = true;
        return *this;
    }

    template <class T>
    ClassBuilder& staticField(const std::string& name, T* address) {
        FieldInfo f;
        f.name = name;
        f.type = desc<T>();
        f.isStatic = true;
        // The object pointer is ignored, so a null one will do. The address is kept for as long as
        // the entry, so it must belong to a static or global variable.
        f.get = [address](void*) { return viewOf(*address); };
        f.set = [address](void*, const Value& v) { *address = Convert<T>::from(v); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A property read and written through methods (a null setter makes it read-only).
    template <class T, class S>
    ClassBuilder& property(const std::string& name, T (C::*getter)() const, void (C::*setter)(S)) {
        using V = std::decay_t<T>;
        FieldInfo f;
        f.name = name;
        f.type = desc<V>();
        f.readOnly = setter == nullptr;
        // A getter that returns a reference exposes storage that lives on, so its records are
        // viewed in place. One that returns by value yields a temporary, which has to go through
        // resultOf to be kept.
        f.get = [getter](void* self) {
            if constexpr (std::is_reference_v<T>)
                return Convert<V>::to((cast(self)->*getter)());
            else
                return resultOf((cast(self)->*getter)());
        };
        // The setter is still checked here, so a caller that ignores readOnly gets an error
        // instead of a call through a null pointer.
        f.set = [setter, name](void* self, const Value& v) {
            if (!setter) throw ReflectionError("property \"" + name + "\" is read-only");
            (cast(self)->*setter)(Convert<std::decay_t<S>>::from(v));
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A read-only value worked out from the object: c.computed("parent", [](const T& t) { ... });
    template <class F>
    ClassBuilder& computed(const std::string& name, F get) {
        using V = std::decay_t<std::invoke_result_t<F, const C&>>;
        FieldInfo f;
        f.name = name;
        f.type = desc<V>();
        f.readOnly = true;
        f.get = [get](void* self) { return resultOf(get(*cast(self))); };
        f.set = [name](void*, const Value&) { throw ReflectionError("\"" + name + "\" is read-only"); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R, class... A>
    ClassBuilder& method(const std::string& name, R (C::*fn)(A...)) {
        // The inner lambda has a plain auto result, which drops references: a method returning a
        // reference to a record hands out a copy, unlike a property with such a getter.
        return addMethod<R, A...>(name, false, [fn](void* self, const ValueList& args) {
            return invokeWith<R, A...>(args, [&](auto&&... a) { return (cast(self)->*fn)(a...); });
        });
    }
    template <class R, class... A>
    ClassBuilder& method(const std::string& name, R (C::*fn)(A...) const) {
        return addMethod<R, A...>(name, false, [fn](void* self, const ValueList& args) {
            return invokeWith<R, A...>(args, [&](auto&&... a) { return (cast(self)->*fn)(a...); });
        });
    }
    template <class R, class... A>
    ClassBuilder& staticMethod(const std::string& name, R (*fn)(A...)) {
        return addMethod<R, A...>(name, true, [fn](void*, const ValueList& args) {
            return invokeWith<R, A...>(args, [&](auto&&... a) { return fn(a...); });
        });
    }

    /// Declares an enumeration the class uses, beside its fields:
    ///   c.enumeration<Mode>("Mode", {{"Slow", 0}, {"Fast", 1}});
    template <class E>
    ClassBuilder& enumeration(const std::string& name, std::vector<std::pair<std::string, int>> values) {
        static_assert(std::is_enum_v<E>);
        EnumInfo& e = reflection::addEnum(name, typeid(E));
        e.values = std::move(values);
        return *this;
    }

    ClassInfo& info() { return info_; }

private:
    static C* cast(void* self) {
        // A void pointer must be cast back to the type it was made from. For components callers
        // therefore have to pass a Component pointer, which is then cast down and adjusted to C;
        // for records they pass the record's own address.
        if constexpr (std::is_base_of_v<Component, C>)
            return static_cast<C*>(static_cast<Component*>(self));
        else
            return static_cast<C*>(self);
    }

    template <class T>
    static TypeDesc desc() {
        using V = std::decay_t<T>;
        TypeDesc d = Convert<V>::desc();
        d.nameOf = [] { return Convert<V>::name(); };
        d.score = [](const Value& v) { return Convert<V>::score(v); };
        return d;
    }

    template <class R, class... A, class F>
    static Value invokeWith(const ValueList& args, F&& call) {
        // The count has to match exactly, as C++ default arguments are not known through a
        // function pointer. The test also guards the indexing of args in the next step.
        if (args.size() != sizeof...(A))
            throw ReflectionError("expected " + std::to_string(sizeof...(A)) + " arguments, got " +
                                  std::to_string(args.size()));
        return invokeIndexed<R, A...>(args, call, std::index_sequence_for<A...>{});
    }
    template <class R, class... A, class F, size_t... I>
    static Value invokeIndexed(const ValueList& args, F& call, std::index_sequence<I...>) {
        // Convert every argument first so that a bad one changes nothing.
        std::tuple<std::decay_t<A>...> converted{Convert<std::decay_t<A>>::from(args[I])...};
        // A void result cannot be passed on as an argument, so it needs its own branch, which
        // returns none.
        if constexpr (std::is_void_v<R>) {
            call(std::get<I>(converted)...);
            return Value();
        } else {
            return resultOf(call(std::get<I>(converted)...));  // `call` returns by value
        }
    }

    template <class R, class... A, class F>
    ClassBuilder& addMethod(const std::string& name, bool isStatic, F&& fn) {
        MethodInfo m;
        m.name = name;
        m.isStatic = isStatic;
        (m.params.push_back(desc<A>()), ...);
        if constexpr (std::is_void_v<R>)
            m.returnType = [] { return std::string("void"); };
        else
            m.returnType = [] { return Convert<std::decay_t<R>>::name(); };
        m.invoke = std::forward<F>(fn);
        info_.methods.push_back(std::move(m));
        return *this;
    }

    ClassInfo& info_;
};

// ---- registration ----------------------------------------------------------------------------

/// Registers component class C under `name`, with base class B (already registered, or
/// Component). Calls C::bind(builder) when C declares one.
template <class C, class B = Component>
ClassInfo& registerComponent(const std::string& name) {
    ClassInfo& info = reflection::addClass(name, typeid(C));
    info.isComponent = true;
    // The base is looked up once, here, so B has to be registered before C for the link to be
    // found.
    info.base = std::is_same_v<B, Component> ? reflection::findClass(typeid(Component)) : reflection::findClass(typeid(B));
    // An abstract class gets no create function but can still serve as a base with published
    // members.
    if constexpr (!std::is_abstract_v<C>) {
        info.create = [] {
            auto c = std::make_unique<C>();
            // The hook mask has to be set here, where the concrete type is known; after the return
            // only a Component is visible.
            c->setHookMask(Component::hookMaskOf<C>());
            return std::unique_ptr<Component>(std::move(c));
        };
    }
    // Binds only into an entry that is still empty, so a class registered twice does not get its
    // members twice.
    if (info.fields.empty() && info.methods.empty()) {
        ClassBuilder<C> b(info);
        // bind is optional. One inherited from the base and taking the base's builder does not
        // match ClassBuilder of C, so the base's members are not repeated in this entry.
        if constexpr (requires { C::bind(b); }) C::bind(b);
    }
    return info;
}

/// Registers a plain record type (not a component), reached by path or held by components.
template <class R>
ClassInfo& registerRecord(const std::string& name) {
    ClassInfo& info = reflection::addClass(name, typeid(R));
    // A record without a default constructor can still be viewed and copied, but gets no
    // makeRecord. The shared pointer to void still remembers how to destroy an R.
    if constexpr (std::is_default_constructible_v<R>)
        if (!info.makeRecord) info.makeRecord = [] { return std::static_pointer_cast<void>(std::make_shared<R>()); };
    if (info.fields.empty() && info.methods.empty()) {
        ClassBuilder<R> b(info);
        if constexpr (requires { R::bind(b); }) R::bind(b);
    }
    return info;
}

/// Registers an enumeration with its names.
template <class E>
EnumInfo& registerEnum(const std::string& name, std::vector<std::pair<std::string, int>> values) {
    EnumInfo& info = reflection::addEnum(name, typeid(E));
    // Replaces the whole table, so a second registration has to give all the names again.
    info.values = std::move(values);
    return info;
}

}  // namespace eng
