#pragma once
// Value: what reflection, scene files, buttons, delayed calls and the console pass around.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/Handle.h"
#include "core/Math.h"

namespace eng {

class SceneObject;
class Component;
struct ClassInfo;
struct EnumInfo;

struct EnumValue {
    const EnumInfo* info = nullptr;
    int value = 0;
};

/// A plain record reached inside a component (or a static): a pointer plus its class, so that
/// a path like `Gsen.gse.gtime.time` reads and writes the record in place.
struct RecordPtr {
    const ClassInfo* info = nullptr;
    void* address = nullptr;
    /// Keeps a record alive that nothing else holds (one a method returned by value).
    std::shared_ptr<void> keep = nullptr;
};

class Value;
using ValueList = std::vector<Value>;

class Value {
public:
    enum class Type { None, Bool, Int, Float, String, Vector2, Vector3, Vector4, Enum, Object, Component, List, Record };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(std::int64_t(i)) {}
    Value(std::int64_t i) : v_(i) {}
    Value(float f) : v_(double(f)) {}
    Value(double f) : v_(f) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(Vec2 v) : v_(v) {}
    Value(Vec3 v) : v_(v) {}
    Value(Vec4 v) : v_(v) {}
    Value(EnumValue e) : v_(e) {}
    Value(Ref<SceneObject> o) : v_(o) {}
    Value(Ref<Component> c) : v_(c) {}
    Value(ValueList l) : v_(std::make_shared<ValueList>(std::move(l))) {}
    Value(RecordPtr r) : v_(r) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNone() const;  // also true for an object or component reference that reads empty
    bool isNumber() const { return type() == Type::Int || type() == Type::Float; }

    bool asBool() const { return std::get<bool>(v_); }
    std::int64_t asInt() const { return std::get<std::int64_t>(v_); }
    double asFloat() const;  // Int or Float
    const std::string& asString() const { return std::get<std::string>(v_); }
    Vec2 asVec2() const { return std::get<Vec2>(v_); }
    Vec3 asVec3() const { return std::get<Vec3>(v_); }
    Vec4 asVec4() const { return std::get<Vec4>(v_); }
    EnumValue asEnum() const { return std::get<EnumValue>(v_); }
    Ref<SceneObject> asObject() const { return std::get<Ref<SceneObject>>(v_); }
    Ref<Component> asComponent() const { return std::get<Ref<Component>>(v_); }
    const ValueList& asList() const { return *std::get<std::shared_ptr<ValueList>>(v_); }
    RecordPtr asRecord() const { return std::get<RecordPtr>(v_); }

    /// Text for print and messages: 3, 95.5, "text" (quoted only when `quoteStrings`),
    /// (1, 2, 3), GLanguage.en, /Root/Child, /Root/Child:Kind, [a, b], none.
    std::string toString(bool quoteStrings = false) const;
    /// Short name of the value's type for error messages ("int", "string", "object", ...).
    std::string typeName() const;
    static const char* typeName(Type t);

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Vec2, Vec3, Vec4, EnumValue,
                 Ref<SceneObject>, Ref<Component>, std::shared_ptr<ValueList>, RecordPtr>
        v_;
};

/// Equality as the console and tests mean it: numbers compare by value (int 2 == float 2.0),
/// references by target, lists element-wise, enums by value and type.
bool valuesEqual(const Value& a, const Value& b);

}  // namespace eng
