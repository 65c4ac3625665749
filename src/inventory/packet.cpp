/*
 * Keeps the backpack's stacks and tells the UI manager about changes. Adding by name scans from
 * place 0 and records the outcome in aad and pki; using an item goes through wpp::Use, whose
 * result decides whether the stack stays or its place is emptied. The quick slots k1 and k2 hold
 * place numbers, so they are resolved through at() on each use.
 */
#include "inventory/packet.h"

#include "player/PanelLink.h"
#include "ui/UIManger.h"

namespace {
void Upzb(std::int32_t a, const std::string& ic, std::int32_t amount) {
    if (UIManger* m = panels::manager("the backpack's Upzb")) m->Upzb(a, ic, amount);
}
void UpKj(std::int32_t slot) {
    if (UIManger* m = panels::manager("the backpack's UpKj")) m->UpKj(slot, "");
}
}  // namespace

packet::packet() : pk(32) {}

// The pointer is borrowed: the place keeps ownership, and it must not be used after that place is
// reset.
wpp* packet::at(std::int32_t a) const { return valid(a) ? pk[size_t(a)].get() : nullptr; }

std::int32_t packet::used() const {
    std::int32_t n = 0;
    for (auto& p : pk) n += p != nullptr;
    return n;
}

bool packet::Add(std::string na, std::int32_t ccout, std::string ic) {
    // The smaller of the two bounds the scan: a count of 8 limits adding to places 0 to 7, and a
    // count of 40 still stops at the 32 places there are.
    const std::int32_t scan = std::min<std::int32_t>(count, std::int32_t(pk.size()));
    for (std::int32_t i = 0; i < scan; ++i) {
        auto& place = pk[size_t(i)];
        std::int32_t shown = 0;
        if (!place) {
            place = std::make_shared<wpp>(na, ccout, ic);
            shown = ccout;
        } else if (place->wname == na && place->dangqian + ccout <= place->shangxian) {
            place->dangqian += ccout;
            shown = place->dangqian;
        } else {
            // An amount is not split over places: 5 more on a stack of 995 would make 1000, above
            // the limit of 999, so the scan goes on to the next place.
            continue;
        }
        aad = true;
        pki = i;
        Upzb(pki, ic, shown);
        return true;
    }
    aad = false;
    return false;
}

bool packet::Add(wpp wp) {
    if (kun <= 0) return false;
    const std::int32_t scan = std::min<std::int32_t>(count, std::int32_t(pk.size()));
    for (std::int32_t i = 0; i < scan; ++i) {
        auto& place = pk[size_t(i)];
        if (!place) {
            // wp is moved from here, so the loop has to end at once; another round would compare
            // against an emptied name.
            place = std::make_shared<wpp>(std::move(wp));
            return true;
        }
        if (place->wname == wp.wname && place->dangqian + wp.count <= wp.shangxian) {
            place->dangqian += wp.count;
            --kun;
            return true;
        }
    }
    return false;
}

void packet::Shiyong(std::int32_t c) {
    wpp* e = at(c);
    if (!e) return;
    temp = e->Use(0);
    // Only 0 empties the place. The -1 for a kind that cannot be used, and the unchanged amount
    // returned when there is no player, both keep the entry.
    if (temp != 0) {
        Upzb(c, e->icoc, temp);
    } else {
        pk[size_t(c)].reset();
        Upzb(c, "", 0);
    }
}

void packet::Shiyong1(std::int32_t c) {
    if (c != 0 && c != 1) return;
    const std::int32_t k = c == 0 ? k1 : k2;
    wpp* e = at(k);
    if (k < 0 || !e) return;
    temp = e->Use(0);
    if (temp != 0) {
        Upzb(k, e->icoc, temp);
        return;
    }
    if (c == 0) {
        pk[size_t(k1)].reset();
        Upzb(k1, "", 0);
        UpKj(0);
        // Has to be compared before k1 becomes -1 below; afterwards a place shared by both slots
        // could no longer be recognised.
        if (k2 == k1) UpKj(1);
        UpKj(0);
        k1 = -1;
    } else {
        pk[size_t(k2)].reset();
        Upzb(k2, "", 0);
        UpKj(1);
        if (k2 == k1) UpKj(0);
        k2 = -1;
        UpKj(1);
    }
}

void packet::DelWp(std::int32_t a) {
    // The item panel only offers places it shows; anything else is ignored.
    if (!valid(a)) return;
    ++kun;
    pk[size_t(a)].reset();
    Upzb(a, "", 0);
}

void packet::bind(eng::ClassBuilder<packet>& c) {
    // The places read as a list in which an empty place is none and an entry is its wpp in place.
    c.field("pk", &packet::pk).readOnly();
    c.field("count", &packet::count);
    c.field("kun", &packet::kun);
    c.field("temp", &packet::temp);
    c.field("k1", &packet::k1);
    c.field("k2", &packet::k2);
    c.field("aad", &packet::aad);
    c.field("pki", &packet::pki);
    // Add has two signatures, so each is picked by its parameter types; both are registered under
    // the one name.
    c.method("Add", eng::overload<std::string, std::int32_t, std::string>(&packet::Add));
    c.method("Add", eng::overload<wpp>(&packet::Add));
    c.method("Shiyong", &packet::Shiyong);
    c.method("Shiyong1", &packet::Shiyong1);
    c.method("DelWp", &packet::DelWp);
    c.method("CaiFen", &packet::CaiFen);
    c.method("used", &packet::used);
}
