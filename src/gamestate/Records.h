#pragma once
// Two small record types with save operations of their own. No flow of the game makes them;
// their keys are part of the store's key table all the same.
#include <cstdint>
#include <string>

#include "core/Bind.h"

/// SaveDate ("save data"): a name, a count (zCishu, "number of times") and money.
class SaveDate {
public:
    std::string name;
    std::int32_t zCishu = 0;
    std::int32_t money = 0;

    const std::string& getName() const { return name; }
    void setName(const std::string& n) { name = n; }
    std::int32_t getCoutCishu() const { return zCishu; }
    void setCoutCishu(std::int32_t v) { zCishu = v; }
    std::int32_t getMoney() const { return money; }
    void setMoney(std::int32_t v) { money = v; }

    /// Writes name to "pname", zCishu to "zcishu", money to "money", in that order.
    void SavePDate();

    static void bind(eng::ClassBuilder<SaveDate>& c);
};

/// SceneDate ("scene data"): a stage name, a time in seconds and a count.
class SceneDate {
public:
    std::string name;  // empty means "no name" (the save does nothing)
    float time = 0.0f;
    std::int32_t cishu = 0;

    void Add() { ++cishu; }
    void SetName(const std::string& na) { name = na; }
    /// Writes "cj" + name (the name), name + "zcishu" (the count), name + "money" (the time).
    void SaveDate();

    static void bind(eng::ClassBuilder<SceneDate>& c);
};
