#pragma once
// SpringChain: spring bones put on the named bones of a model that is made at run time (a
// skinned character's ponytail, whose bones exist only once its ModelSource has made them).
//
//   Mesh { ModelSource { model: "Model/Player/GirlPlayer/Girl.gltf" }
//          SpringChain { bones: ["Bip001 Ponytail1", "Bip001 Ponytail2"], tip: [0, -0.12, -0.03] } }
//
// When it starts, it finds each bone under its object (the first of that name, depth first) and
// gives it a SpringBone1: each bone's tip is the next bone of the list when that one is its
// child, and `tip` (in the last bone's space) for the last. The bones swing from their rest
// rotation, as the clips leave them alone. A name that is not found is said once and the chain
// gets no springs (its last bone's tip would be one it does not own); a bone that is not the
// child of the one before it ends the chain there, said once.
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"

class SpringChain : public eng::Component {
public:
    std::vector<std::string> bones;
    eng::Vec3 tip{0.0f, -0.1f, 0.0f};
    float stiffness = 1.0f;
    float bounciness = 40.0f;
    float dampness = 2.0f;

    void onStart() override;
    /// The bones given a spring so far (for scripts and tests).
    std::int32_t springCount() const { return springs_; }

    static void bind(eng::ClassBuilder<SpringChain>& c);

private:
    std::int32_t springs_ = 0;
};
