#pragma once
// The game's stored settings: the engine's key-value store, reached in one place so that a run
// without a store (a unit test that sets none) reads defaults and says so once.
#include <cstdint>
#include <string>

namespace settings {
std::int32_t getInt(const std::string& key, std::int32_t fallback);
float getFloat(const std::string& key, float fallback);
std::string getString(const std::string& key, const std::string& fallback);
void setInt(const std::string& key, std::int32_t value);
void setFloat(const std::string& key, float value);
void setString(const std::string& key, const std::string& value);
}  // namespace settings
