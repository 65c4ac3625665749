#pragma once
// packet: the backpack, 32 places each empty or holding one wpp stack. One lives for the whole
// run (Player.pk). Every visible change goes through the UI manager's Upzb and UpKj.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "inventory/wpp.h"

class packet {
public:
    std::vector<std::shared_ptr<wpp>> pk;  // the places; an empty place holds nothing
    std::int32_t count = 32;  // places that adding scans
    std::int32_t kun = 32;    // free-place counter (see Add(wpp))
    std::int32_t temp = 0;    // amount left after the last use
    std::int32_t k1 = -1;     // place of quick slot 0, -1 for none
    std::int32_t k2 = -1;     // place of quick slot 1
    bool aad = false;         // the last add by name placed its items
    std::int32_t pki = 0;     // place of the last successful add by name

    packet();

    bool Add(std::string na, std::int32_t ccout, std::string ic);
    bool Add(wpp wp);
    void Shiyong(std::int32_t c);   // use ("shi yong") one item of place c
    void Shiyong1(std::int32_t c);  // use one item of quick slot c
    void DelWp(std::int32_t a);     // discard the entry of place a
    void CaiFen(std::int32_t, std::int32_t) {}  // split: does nothing

    /// The entry at place a, or nullptr (empty, or outside the places).
    wpp* at(std::int32_t a) const;
    /// Places in use.
    std::int32_t used() const;

    static void bind(eng::ClassBuilder<packet>& c);

private:
    bool valid(std::int32_t a) const { return a >= 0 && a < static_cast<std::int32_t>(pk.size()); }
};
