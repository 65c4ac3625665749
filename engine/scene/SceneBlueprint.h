#pragma once
// A scene or template file, read and checked, ready to be made into objects.
//
// Building a blueprint touches nothing in the world, so it can run on the loader's worker
// thread; making the objects from it cannot fail on bad data, because every name, type and
// reference has been checked while building it.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/Math.h"
#include "core/Reflection.h"

namespace eng {

struct ObjectBlueprint;
struct PendingValue;

/// A reference in a file. Scene files name objects from the scene's roots; a template names
/// them from its own root, so its references hold the number of levels from the referring
/// object up to that root and the path below it, which stays true wherever it is placed.
struct RefSpec {
    std::string text;                       // as written, for messages
    std::string file;                       // the file it is written in, for messages
    bool fromSceneRoots = true;
    int up = 0;                             // template references: levels up to the template root
    std::vector<std::string> segments;      // names below the roots / the template root
    const ClassInfo* component = nullptr;   // the component wanted, or null for the object
    mutable const ObjectBlueprint* target = nullptr;  // set once the whole scene is checked
};

/// Field settings of a record held in a field (applied through the field's in-place view).
struct RecordSettings {
    const ClassInfo* cls = nullptr;  // the record's class (an element of a list is made from it)
    std::vector<std::pair<const FieldInfo*, std::shared_ptr<PendingValue>>> fields;
};

/// A field value that may still hold references to objects not yet made.
struct PendingValue {
    std::variant<Value, RefSpec, std::vector<PendingValue>, RecordSettings> v;
};

struct ComponentBlueprint {
    const ClassInfo* cls = nullptr;
    bool enabled = true;
    std::vector<std::pair<const FieldInfo*, PendingValue>> fields;
};

struct ObjectBlueprint {
    std::string name;
    std::string tag;  // empty: no tag
    int layer = 0;
    bool active = true;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    std::vector<ComponentBlueprint> components;
    std::vector<ObjectBlueprint> children;
};

struct SceneBlueprint {
    std::string file;
    std::vector<ObjectBlueprint> roots;
};

/// Layer names as the scene list gives them (read by the builder for "layer": "name").
struct LayerNames {
    std::string names[32];
};

/// The most objects one scene or template file may make, counting every object its templates
/// make. Templates that each use the next twice double at every level; past this a load is
/// refused with an error naming the file instead of running out of memory.
inline constexpr size_t kSceneObjectLimit = 100000;

/// Reads `file` (relative to the asset folder) and every template it uses. Nothing on error,
/// with `error` naming the file, the line and column or the object path, the component and
/// the field.
std::shared_ptr<SceneBlueprint> buildBlueprint(const std::string& file, const LayerNames& layers, std::string& error);

}  // namespace eng
