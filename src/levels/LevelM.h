#pragma once
// LevelM ("level marker"): markers along a stage form a route check. Entering a marker records
// its id for its group; entering a marker of the checkpoint group 3 checks the route (group 1
// id 1, group 2 id 2, group 3 id 2) and throws the player back to a random spawn point when it
// does not hold.
#include <cstdint>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"

class LevelM : public eng::Component, public eng::ContactListener {
public:
    static inline std::vector<std::int32_t> zui;  // the route record, one id per group (4)
    static inline std::int32_t zz = 0;            // not used
    std::int32_t zu = 0;                          // group ("zu"), 0 to 3
    std::int32_t id = 0;

    void onStart() override;
    void onOverlapBegin(const eng::Contact& c) override;

    static void bind(eng::ClassBuilder<LevelM>& c);
};
