#pragma once
// The item kinds and descriptions of the backpack, and three interfaces that no class implements.
#include <string>
#include <vector>

#include "core/Bind.h"

/// Descriptions of the two lotus kinds; nothing reads them (entries take theirs from the
/// translation table).
class Descrip {
public:
    enum class enumWp { hehua = 0, honghehua = 1 };  // common lotus, red lotus
    static inline std::vector<std::string> ds = {"普通荷花：功能回复血量", "红莲花:功能可大大增加血量"};
    static void bind(eng::ClassBuilder<Descrip>& c) { c.staticField("ds", &Descrip::ds); }
};

// The item taxonomy. Declared for the scene data; no operation uses them.
enum class WP { hehua = 0, wuxing = 1 };                                         // lotus, "five elements"
enum class DaoJu { xiaohaopin = 0, zhuangbeipin = 1, renwudaoju = 2 };           // consumable, equipment, quest item
enum class Xiaohao { yaopin = 0, yuanliao = 1 };                                 // medicine, raw material
enum class yaopin { fayao = 0, xueyao = 1, neiyao = 2 };                         // magic, health, inner-energy potion
enum class YanLiao { tiekuangshi = 0, tongkuangshi = 1, lanbaoshi = 2, hongbaoshi = 3, tieding = 4 };  // ores and gems
enum class ZhuangBei { toushi = 0, wuqi = 1, xiezi = 2, yaodai = 3, fabao = 4 };  // headwear, weapon, shoes, belt, treasure

/// An item ("wu pin").
class IWp {
public:
    virtual ~IWp() = default;
    virtual bool use() = 0;
    virtual bool destory() = 0;
    virtual bool hebing() = 0;  // merge
};
/// A character: revive, be hurt, strike.
class Role {
public:
    virtual ~Role() = default;
    virtual void fuhuo() = 0;
    virtual void shanghai() = 0;
    virtual void daji() = 0;
};
class IUI {
public:
    virtual ~IUI() = default;
    virtual void Show() = 0;
    virtual void Update() = 0;
    virtual void Close() = 0;
};
