#pragma once
// SpainPos ("spawn positions"): the spawn holder of a stage: its spawn points (pos[0] is the
// stage start), the boss position and the scene the next map change loads. The newest holder
// is SpainPos::ScenePos; when it starts it puts the player on pos[a].
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"

class SpainPos : public eng::Component {
public:
    bool test = false;
    std::int32_t a = 0;                            // where the player starts
    static inline eng::Ref<SpainPos> ScenePos;     // the current stage's holder
    std::vector<eng::Ref<eng::SceneObject>> pos;   // spawn points, [0] the stage start
    eng::Ref<eng::SceneObject> transformbos;       // the boss position
    eng::Ref<eng::SceneObject> transformbosspain;  // not used
    std::string nextScene;
    /// The stage's boss object (the game state's boss while the stage is loaded); may be empty.
    eng::Ref<eng::SceneObject> bos;

    void onCreate() override;
    void onStart() override;

    static void bind(eng::ClassBuilder<SpainPos>& c);
};
