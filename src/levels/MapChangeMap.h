#pragma once
// MapChangeMap: a volume that starts a change of map to nextMap when the player (tag "Player") enters it.
#include <cstdint>
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class MapChangeMap : public eng::Component, public eng::ContactListener {
public:
    std::int32_t objectID = 0;  // not used
    std::string nextMap;

    void onOverlapBegin(const eng::Contact& c) override;

    static void bind(eng::ClassBuilder<MapChangeMap>& c);
};
