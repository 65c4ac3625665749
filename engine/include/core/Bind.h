/*
 * Turns C++ members into entries that can be read, written and called with nothing but a Value and
 * an untyped pointer. Registering a class fetches its ClassInfo and hands a builder around it to
 * the class's bind, where each field, property or method call appends one entry of type-erased
 * lambdas. When an entry runs, Convert turns incoming Values into C++ values, and the outcome goes
 * back as a view of storage that lives on or, for temporaries, as a result that owns its data.
 * Records and enumerations have to be registered before a class whose members use them, because
 * type names are looked up while binding.
 */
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
// Supported field, argument and result types: bool, int, float, double, std::string, Vec2,
// Vec3, Vec4, registered enumerations, Ref<SceneObject>, Ref<SomeComponent>, registered plain
// records (by value), and std::vector of any of these.
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/Component.h"
#include "core/Reflection.h"
#include "core/SceneObject.h"

namespace eng {

// ---- conversions between C++ values and Value ---------------------------------------------------

template <class T, class = void>
struct Convert;  // no conversion for this type: a compile error names it

namespace detail {
// Being noreturn lets the from functions end in this call without a return statement after it.
[[noreturn]] void throwType(const std::string& expected, const Value& got);
template <class T>
struct IsRef : std::false_type {};
// Target is the type referred to, so a template can tell a reference apart from a record although
// both are class types.
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};
// True for class types that have no conversion of their own. The list of exclusions has to match
// the one on the record Convert below: a class type given its own Convert must be excluded in
// both, or the two specialisations become ambiguous.
template <class T>
struct IsRecordType
    : std::bool_constant<std::is_class_v<T> && !IsRef<T>::value && !IsVector<T>::value &&
                         !std::is_same_v<T, std::string> && !std::is_same_v<T, Vec2> && !std::is_same_v<T, Vec3> &&
                         !std::is_same_v<T, Vec4>> {};
// Looks the entry up by C++ type. Code compares the address of the returned entry to decide
// whether two records are of the same type, so a type must keep one entry.
const ClassInfo& recordInfo(const std::type_info& type);  // throws when the record is not registered
const EnumInfo& enumInfo(const std::type_info& type);
}  // namespace detail

// Sets the pattern for the conversions below. score rates a Value without converting it: 2 for the
// exact type, 1 for one that can be converted, 0 for one that is refused. from converts or throws,
// and to wraps. Keep score and from in step, so that a Value rated above 0 is also accepted by
// from. Bool has no conversions: an int 1 rates 0 here and makes from throw.
template <>
struct Convert<bool> {
    static std::string name() { return "bool"; }
    static int score(const Value& v) { return v.type() == Value::Type::Bool ? 2 : 0; }
    static Value to(bool b) { return Value(b); }
    static bool from(const Value& v) {
        if (v.type() != Value::Type::Bool) detail::throwType(name(), v);
        return v.asBool();
    }
};

// Covers all integer widths under the one name int. bool is integral too and has to be excluded,
// or it would match this as well as its own specialisation.
template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string name() { return "int"; }
    static int score(const Value& v) {
        if (v.type() == Value::Type::Int) return 2;
        // An enumeration value of any kind passes as its number, rated below a real int so that an
        // exact match can win. A float rates 0, so 2.5 is refused and not cut to 2.
        if (v.type() == Value::Type::Enum) return 1;
        return 0;
    }
    static Value to(T i) { return Value(std::int64_t(i)); }
    static T from(const Value& v) {
        if (v.type() == Value::Type::Int) return static_cast<T>(v.asInt());
        if (v.type() == Value::Type::Enum) return static_cast<T>(v.asEnum().value);
        detail::throwType(name(), v);
    }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string name() { return "float"; }
    static int score(const Value& v) {
        // An int widens to a float at the lower rating. For the Value 3 an int parameter rates 2
        // and a float one rates 1; for 3.5 they rate 0 and 2.
        return v.type() == Value::Type::Float ? 2 : v.type() == Value::Type::Int ? 1 : 0;
    }
    static Value to(T f) { return Value(double(f)); }
    static T from(const Value& v) {
        if (!v.isNumber()) detail::throwType(name(), v);
        return static_cast<T>(v.asFloat());
    }
};

template <>
struct Convert<std::string> {
    static std::string name() { return "string"; }
    static int score(const Value& v) { return v.type() == Value::Type::String ? 2 : 0; }
    static Value to(const std::string& s) { return Value(s); }
    static std::string from(const Value& v) {
        if (v.type() != Value::Type::String) detail::throwType(name(), v);
        return v.asString();
    }
};

// Shared body for vectors that accept just their own type. Tag is the Value type that has to
// match, and N gives both the name and the accessor to use.
template <class V, Value::Type Tag, int N>
struct ConvertVec {
    static std::string name() { return "vector" + std::to_string(N); }
    static int score(const Value& v) { return v.type() == Tag ? 2 : 0; }
    static Value to(const V& x) { return Value(x); }
    static V from(const Value& v) {
        if (v.type() != Tag) detail::throwType(name(), v);
        // The branches must be chosen at compile time: each accessor returns a different type, and
        // the ones that do not fit V have to be discarded.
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
    static int score(const Value& v) {
        return v.type() == Value::Type::Vector4 ? 2 : v.type() == Value::Type::Vector3 ? 1 : 0;
    }
    static Value to(const Vec4& x) { return Value(x); }
    static Vec4 from(const Value& v) {
        if (v.type() == Value::Type::Vector4) return v.asVec4();
        // The added fourth component is 1, so (0.2, 0.4, 0.6) becomes (0.2, 0.4, 0.6, 1).
        if (v.type() == Value::Type::Vector3) return Vec4(v.asVec3(), 1.0f);
        detail::throwType(name(), v);
    }
};

template <class E>
struct Convert<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const EnumInfo& info() { return detail::enumInfo(typeid(E)); }
    static std::string name() { return info().name; }
    static int score(const Value& v) {
        // Compares entry addresses, so a value of another enumeration rates 0 even when its number
        // would fit. A plain int or a known name rates 1.
        if (v.type() == Value::Type::Enum) return v.asEnum().info == &info() ? 2 : 0;
        if (v.type() == Value::Type::Int) return 1;
        if (v.type() == Value::Type::String) {
            // Only whether the name is known matters for the rating; the number found is dropped
            // here and looked up again in from.
            int tmp;
            return info().valueOf(v.asString(), tmp) ? 1 : 0;
        }
        return 0;
    }
    static Value to(E e) { return Value(EnumValue{&info(), static_cast<int>(e)}); }
    static E from(const Value& v) {
        if (v.type() == Value::Type::Enum && v.asEnum().info == &info()) return static_cast<E>(v.asEnum().value);
        // An int is taken as it is, without checking that the enumeration has a name for it.
        // Strings, in contrast, have to match a registered name.
        if (v.type() == Value::Type::Int) return static_cast<E>(v.asInt());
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
    static int score(const Value& v) {
        switch (v.type()) {
            case Value::Type::Object: return 2;
            case Value::Type::None:
            // A component can stand in for an object, and none for an empty reference, both rated
            // below a real object.
            case Value::Type::Component: return 1;
            default: return 0;
        }
    }
    static Value to(const Ref<SceneObject>& r) { return Value(r); }
    static Ref<SceneObject> from(const Value& v);
};


// Serves references to any class derived from Component. The stored Value holds just a base
// reference, so the exact kind is checked with dynamic_cast on the way in.
template <class C>
struct Convert<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static std::string name() {
        const ClassInfo* ci = reflection::findClass(typeid(C));
        // Falls back to the base name when C has no entry yet, so two component classes can refer
        // to each other whichever is registered first. The name is taken at binding time.
        return ci ? ci->name : "Component";
    }
    static int score(const Value& v) {
        if (v.type() == Value::Type::None) return 1;
        // A component of a class derived from C also rates 2. An empty component reference fails
        // the cast and rates 0, whereas none rates 1.
        if (v.type() == Value::Type::Component) return dynamic_cast<C*>(v.asComponent().get()) ? 2 : 0;
        // An object stands for its component of the kind, when it has one.
        if (v.type() == Value::Type::Object) return v.asObject() && v.asObject().get()->template getComponent<C>() ? 1 : 0;
        return 0;
    }
    static Value to(const Ref<C>& r) { return Value(Ref<Component>(r.get())); }
    static Ref<C> from(const Value& v) {
        // None gives an empty reference and is the one input that does; a reference that leads
        // nowhere goes on to throw.
        if (v.isNone()) return {};
        Component* c = nullptr;
        if (v.type() == Value::Type::Component) c = v.asComponent().get();
        else if (v.type() == Value::Type::Object && v.asObject()) c = v.asObject().get()->template getComponent<C>();
        else detail::throwType(name(), v);
        // Catches three cases with one test: a component of another kind, an empty component
        // reference, and an object without a C, for which c is still null.
        C* t = dynamic_cast<C*>(c);
        if (!t) detail::throwType(name(), v);
        return Ref<C>(t);
    }
};

template <class T>
struct Convert<std::vector<T>> {
    static std::string name() { return "list<" + Convert<T>::name() + ">"; }
    static int score(const Value& v) {
        if (v.type() != Value::Type::List) return 0;
        // A list is as good as its worst element, and an empty list is an exact match for any
        // element type. For a list of floats, the Values 1.5 and 2 rate 2 and 1, so the list rates
        // 1; one string among them makes it 0.
        int s = 2;
        for (auto& e : v.asList()) s = std::min(s, Convert<T>::score(e));
        return s;
    }
    static Value to(const std::vector<T>& xs) {
        ValueList out;
        out.reserve(xs.size());
        for (auto& x : xs) out.push_back(Convert<T>::to(x));
        return Value(std::move(out));
    }
    static std::vector<T> from(const Value& v) {
        if (v.type() != Value::Type::List) detail::throwType(name(), v);
        // Builds a separate list, so an element that throws halfway leaves the caller's own data
        // as it was.
        std::vector<T> out;
        for (auto& e : v.asList()) out.push_back(Convert<T>::from(e));
        return out;
    }
};

/// Plain records: any class type not covered above. They must be registered (registerRecord).
template <class R>
struct Convert<R, std::enable_if_t<std::is_class_v<R> && !detail::IsRef<R>::value && !detail::IsVector<R>::value &&
                                   !std::is_same_v<R, std::string> && !std::is_same_v<R, Vec2> &&
                                   !std::is_same_v<R, Vec3> && !std::is_same_v<R, Vec4>>> {
    static std::string name() { return detail::recordInfo(typeid(R)).name; }
    static int score(const Value& v) {
        return v.type() == Value::Type::Record && v.asRecord().info == &detail::recordInfo(typeid(R)) ? 2 : 0;
    }
    // Makes a view and not a copy: the Value holds the record's address, so r must outlive it
    // unless someone sets keep. The const_cast lets paths write through the view into the
    // original.
    static Value to(const R& r) { return Value(RecordPtr{&detail::recordInfo(typeid(R)), const_cast<R*>(&r)}); }
    static R from(const Value& v) {
        if (score(v) == 0) detail::throwType(name(), v);
        // The result is a copy, so a record assigned or passed as an argument no longer depends on
        // the viewed one. The cast relies on the entry check just above.
        return *static_cast<R*>(v.asRecord().address);
    }
};

/// A view of a field for paths: records and lists of records are read in place.
template <class T>
Value viewOf(T& x) {
    if constexpr (detail::IsVector<T>::value) {
        using E = typename detail::IsVector<T>::Element;
        // Picks out lists whose elements are records. Their views point into the vector's own
        // storage, so a write to an element reaches the field, but anything that reallocates the
        // vector leaves earlier views dangling.
        if constexpr (std::is_class_v<E> && !detail::IsRef<E>::value && !std::is_same_v<E, std::string> &&
                      !std::is_same_v<E, Vec2> && !std::is_same_v<E, Vec3> && !std::is_same_v<E, Vec4> &&
                      !detail::IsVector<E>::value) {
            // The list around the views is new, so adding to or removing from it does not change
            // the field; that takes a set of the whole field.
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
        // The record is moved to the heap before its address is taken, since the view made next
        // has to point at the final place.
        auto kept = std::make_shared<V>(std::forward<T>(result));
        Value v = Convert<V>::to(*kept);
        RecordPtr r = v.asRecord();
        // Ties the storage's life to the Value: the record goes away with the last copy of this
        // pointer.
        r.keep = kept;
        return Value(r);
    } else if constexpr (detail::IsVector<V>::value) {
        using E = typename detail::IsVector<V>::Element;
        if constexpr (detail::IsRecordType<E>::value) {
            auto kept = std::make_shared<V>(std::forward<T>(result));
            ValueList out;
            for (auto& e : *kept) {
                RecordPtr r = Convert<E>::to(e).asRecord();
                // The aliasing constructor shares ownership of the whole vector while pointing at
                // one element. A script that keeps a single element of a returned list therefore
                // keeps all of its elements alive.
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

// Appends to a ClassInfo it does not own; the builder can be dropped after bind because the
// lambdas capture member pointers and addresses, never the builder. Each adding call returns the
// builder so that calls can be chained.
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
        // Qualifiers and references are stripped first, so a const std::string& parameter is
        // described and rated as a string.
        return TypeDesc{Convert<V>::name(), [](const Value& v) { return Convert<V>::score(v); }};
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
        // The parameter descriptions are stored in declaration order, one for each C++ parameter,
        // so that a caller can rate a list of arguments against each overload. Overloads share a
        // name and are simply separate entries.
        MethodInfo m;
        m.name = name;
        m.isStatic = isStatic;
        (m.params.push_back(desc<A>()), ...);
        if constexpr (std::is_void_v<R>)
            m.returnType = "void";
        else
            m.returnType = Convert<std::decay_t<R>>::name();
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
