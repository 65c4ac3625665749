/*
 * Forwards each call to the eng::Store module of the world passed in and holds no state of its
 * own. The plain getters and setters and save() find it through store(), which logs when there is
 * none, and then fall back to the given default or to false. The read() overloads share
 * readInto(), which tells "nothing saved" apart from "cannot be told now", so that a caller knows
 * whether it may write over the saved value.
 */
#include "gamestate/Settings.h"

#include "core/Log.h"
#include "store/Store.h"

namespace settings {

namespace {
eng::Store* store(const eng::World* world) {
    eng::Store* s = world ? world->module<eng::Store>() : nullptr;
    if (!s) eng::log().once(eng::LogLevel::Error, "settings: no store is open; values are neither read nor kept");
    return s;
}
}  // namespace

std::int32_t getInt(const eng::World* world, const std::string& key, std::int32_t fallback) {
    eng::Store* s = store(world);
    return s ? s->getInt(key, fallback) : fallback;
}
float getFloat(const eng::World* world, const std::string& key, float fallback) {
    eng::Store* s = store(world);
    return s ? s->getFloat(key, fallback) : fallback;
}
std::string getString(const eng::World* world, const std::string& key, const std::string& fallback) {
    eng::Store* s = store(world);
    return s ? s->getString(key, fallback) : fallback;
}
bool setInt(const eng::World* world, const std::string& key, std::int32_t value) {
    eng::Store* s = store(world);
    return s && s->setInt(key, value);
}
bool setFloat(const eng::World* world, const std::string& key, float value) {
    eng::Store* s = store(world);
    return s && s->setFloat(key, value);
}
bool setString(const eng::World* world, const std::string& key, const std::string& value) {
    eng::Store* s = store(world);
    return s && s->setString(key, value);
}
namespace {
template <class T>
bool readInto(const eng::World* world, const std::string& key, T& into) {
    eng::Store* s = world ? world->module<eng::Store>() : nullptr;
    // The module was null just above, so this call is made for its log line; the result is false
    // and `into` keeps its value.
    if (!s) return store(world) != nullptr;  // (says once that there is no store)
    const eng::StoreLookup found = s->lookup(key);
    if (!found.known) return false;
    // No conversion between types: a key saved as an int and read into a float leaves `into`
    // alone, yet the result is still true because the store could answer.
    if (found.value && std::holds_alternative<T>(*found.value)) into = std::get<T>(*found.value);
    return true;
}
}  // namespace

bool read(const eng::World* world, const std::string& key, std::int32_t& into) { return readInto(world, key, into); }
bool read(const eng::World* world, const std::string& key, float& into) { return readInto(world, key, into); }
bool read(const eng::World* world, const std::string& key, std::string& into) { return readInto(world, key, into); }
bool save(const eng::World* world, const eng::StoreWrites& writes) {
    eng::Store* s = store(world);
    return s && s->write(writes);
}
bool cannotSave(const eng::World* world) {
    eng::Store* s = world ? world->module<eng::Store>() : nullptr;
    // Looks the module up directly, so a world without a store logs nothing here and counts as
    // "not unable to save".
    return s && !s->tryAgain();
}
void unsaved(const std::string& what) {
    eng::log().warning(what + ": not everything is saved yet; the store keeps it and saves it with its next write");
}

}  // namespace settings
