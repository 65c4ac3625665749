#pragma once
// Reflection: fields and callable methods of component classes and plain records, by name.
//
// Each class publishes its table in one place (a static `bind(ClassBuilder<T>&)`, see Bind.h).
// Scene files set fields through it; buttons, clip events, delayed calls and the console call
// methods through it. The tables are built once at start-up and only read afterwards, so the
// scene loader's worker thread may read them too.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "core/Value.h"

namespace eng {

/// A wrong type, an unknown name or an argument that does not fit.
class ReflectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EnumInfo;
struct ClassInfo;

/// The shape a field takes in a scene file and in the console. Every reflected type maps onto
/// one of these; types of its own (an 8-bit colour, a rotation, a curve, an asset by path) pick
/// the shape they are written in and check the rest in their conversion.
enum class TypeShape { Bool, Int, Float, String, Vector, Enum, Object, Component, Record, List };

/// One descriptor per reflected type (made by Bind.h from the C++ type): its name, how well a
/// console value fits, and what the scene loader needs to read it. Enumerations and records
/// are looked up when first used, so a class may name one that registers after it.
struct TypeDesc {
    TypeShape shape = TypeShape::Bool;
    std::function<std::string()> nameOf;        // "int", "float", "GLanguage", "list<Text>" ...
    std::function<int(const Value&)> score;     // 2 exact, 1 convertible, 0 does not fit
    std::int64_t minInt = 0, maxInt = 0;        // Int: the C++ type's range
    bool single = false;                        // Float: single precision (beyond ±3.4e38 is refused)
    int minSize = 0, maxSize = 0;               // Vector: the numbers it is written with
    bool nullable = false;                      // String: null reads as ""
    bool asset = false;                         // String: a path inside the asset folder
    bool quaternion = false;                    // Vector: also written {"quaternion": [x, y, z, w]}
    std::function<TypeDesc()> element;          // List: its elements
    std::function<const EnumInfo*()> enumeration;  // Enum
    std::function<const ClassInfo*()> cls;         // Record, Component (null: any component)
    /// Checks a value the loader read in this shape: the message of the conversion's refusal,
    /// or "" when it converts (a curve's keys in order, an asset's kind ...).
    std::function<std::string(const Value&)> check;

    std::string name() const { return nameOf ? nameOf() : "?"; }
};

struct FieldInfo {
    std::string name;
    TypeDesc type;
    bool isStatic = false;
    bool readOnly = false;
    /// Reads the field of `self` (ignored for statics). Records and lists of records read as
    /// RecordPtr views into the field itself, so paths can write through them.
    std::function<Value(void* self)> get;
    /// Writes the field; throws ReflectionError naming the expected and given types.
    std::function<void(void* self, const Value&)> set;
};

struct MethodInfo {
    std::string name;
    std::vector<TypeDesc> params;
    std::function<std::string()> returnType;  // "void", "int" ... (records are named when asked)
    bool isStatic = false;
    std::function<Value(void* self, const ValueList& args)> invoke;
    std::string signature() const;  // "SaveDate(float)"
};

struct EnumInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::vector<std::pair<std::string, int>> values;
    const char* nameOf(int v) const;  // nullptr when no enumerator has that value
    bool valueOf(const std::string& name, int& out) const;
};

class Component;

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    const ClassInfo* base = nullptr;
    bool isComponent = false;
    /// Makes a new component of this class (components only; abstract bases have none).
    std::function<std::unique_ptr<Component>()> create;
    /// Makes a default record of this class (plain records only), so scene files can fill lists
    /// of records.
    std::function<std::shared_ptr<void>()> makeRecord;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    /// Searches this class, then its bases.
    const FieldInfo* findField(const std::string& fieldName) const;
    /// Methods of that name, most derived class first; one a derived class publishes again with
    /// the same arguments hides the base's.
    std::vector<const MethodInfo*> findMethods(const std::string& methodName) const;
    bool isA(const ClassInfo* other) const;
    /// Picks the overload of `methodName` that fits `args` best; nullptr with `error` set when
    /// none does (the message lists the overloads).
    const MethodInfo* pickMethod(const std::string& methodName, const ValueList& args, std::string& error) const;
};

namespace reflection {
/// Adds a class; its table is filled by the caller. Registering a name twice replaces nothing
/// and returns the existing entry.
ClassInfo& addClass(const std::string& name, std::type_index type);
const ClassInfo* findClass(const std::string& name);
const ClassInfo* findClass(std::type_index type);
EnumInfo& addEnum(const std::string& name, std::type_index type);
const EnumInfo* findEnum(const std::string& name);
const EnumInfo* findEnum(std::type_index type);
std::vector<const ClassInfo*> allClasses();

/// Calls a method by name on `self` (a Component* for component classes, the record address
/// otherwise). Throws ReflectionError when no overload fits.
Value call(const ClassInfo& cls, void* self, const std::string& methodName, const ValueList& args);
}  // namespace reflection

}  // namespace eng
