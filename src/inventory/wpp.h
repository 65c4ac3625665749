#pragma once
// wpp ("wu pin", item): one stack of like-named items in the backpack.
#include <cstdint>
#include <string>

#include "core/Bind.h"
#include "inventory/Descrip.h"

class wpp {
public:
    std::int32_t Id = 0;
    std::string wname;          // stacks match by exact name
    std::int32_t count = 0;     // the amount the entry was made with
    std::string ico;            // not used
    std::string ds;             // the description in the current language
    std::int32_t shangxian = 999;  // stack limit ("upper limit")
    std::int32_t dangqian = 0;     // current amount ("at present")
    std::string icoc;           // the icon picture (an asset path; "" for none)
    Descrip::enumWp wp = Descrip::enumWp::hehua;

    wpp();
    wpp(std::string na, std::int32_t ccout, std::string ic);

    /// Fetches the lotus description again in the current language.
    std::string getds();
    /// Uses one item: heals the player by 100 (up to its maximum) and returns the amount left,
    /// or -1 for a kind that cannot be used.
    std::int32_t Use(std::int32_t c);

    static void bind(eng::ClassBuilder<wpp>& c);
};
