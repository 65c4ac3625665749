#pragma once
// The game's stored settings: the engine's key-value store, reached in one place so that a run
// without a store (a unit test that sets none) reads defaults and says so once.
#include <cstdint>
#include <string>

namespace eng {
class World;
class StoreWrites;
}

/// Each call takes the world whose store it uses (world.module<Store>()); null or a world without
/// a store reads the fallback and keeps nothing.
namespace settings {
std::int32_t getInt(const eng::World* world, const std::string& key, std::int32_t fallback);
float getFloat(const eng::World* world, const std::string& key, float fallback);
std::string getString(const eng::World* world, const std::string& key, const std::string& fallback);
// True when the value is saved; false when it is not yet (the store keeps it and tries again,
// and has said why in the log) or there is no store. Save paths check it: see unsaved().
bool setInt(const eng::World* world, const std::string& key, std::int32_t value);
bool setFloat(const eng::World* world, const std::string& key, float value);
bool setString(const eng::World* world, const std::string& key, const std::string& value);
// Reads a saved value into `into` (a missing key, or one of another type, leaves it as it is;
// so does a run without a store, which has nothing saved). False when what is saved cannot be
// told now (a store that can be neither read nor opened): `into` is left as it is, and whatever
// it holds must not be written over the saved value.
bool read(const eng::World* world, const std::string& key, std::int32_t& into);
bool read(const eng::World* world, const std::string& key, float& into);
bool read(const eng::World* world, const std::string& key, std::string& into);
// Writes all of `writes` in one transaction: after a kill, all of them are there or none. True
// when they are saved.
bool save(const eng::World* world, const eng::StoreWrites& writes);
// True when there is a store and it cannot save now (it is not open for writing, or holds writes
// it could not save yet). Tries again first, without waiting on a lock, at most once a second.
bool cannotSave(const eng::World* world);
// Logs that `what` (a save path, e.g. "Gsen.SaveDate") could not save everything yet.
void unsaved(const std::string& what);
}  // namespace settings
