#pragma once
// hehua ("lotus"): a lotus flower to pick up. Anything touching it makes it vanish; only the
// player gets it into the backpack.
#include <cstdint>
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "inventory/Descrip.h"
#include "physics/Physics.h"

class hehua : public eng::Component, public eng::ContactListener {
public:
    std::string Nameg = "hua";    // item name ("flower")
    std::string ico;              // item icon (a picture path)
    WP wP = WP::hehua;            // the kind fields and id have no behaviour
    DaoJu zhulei = DaoJu::xiaohaopin;
    Xiaohao xiaohao = Xiaohao::yaopin;
    ::yaopin yaopin = ::yaopin::fayao;
    ZhuangBei zhuangbei = ZhuangBei::toushi;
    std::int32_t id = 0;

    void onStart() override;
    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<hehua>& c);
};
