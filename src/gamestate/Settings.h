#pragma once
// The game's stored settings: the engine's key-value store, reached in one place so that a run
// without a store (a unit test that sets none) reads defaults and says so once.
#include <cstdint>
#include <string>

namespace eng {
class World;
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
// Logs that `what` (a save path, e.g. "Gsen.SaveDate") could not save everything yet.
void unsaved(const std::string& what);
}  // namespace settings
