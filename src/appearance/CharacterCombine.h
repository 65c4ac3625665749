#pragma once
// CharacterCombine: a character assembled from nine body parts loaded by resource path, merged
// one frame later into one skinned mesh drawn with one material whose main texture is an atlas
// of the parts' textures.
//
// Each part must bring one sub-mesh with texture coordinates, a main texture and bones that all
// weigh on namesakes in the target's skeleton: the atlas rectangles, the coordinates and the
// bones are matched by order, so a part that breaks this is left out (with a log line) rather
// than shifting every part after it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/FieldTypes.h"
#include "core/Handle.h"
#include "render/Material.h"

class CharacterCombine : public eng::Component {
public:
    eng::Ref<eng::SceneObject> target;
    eng::AssetRef<eng::Material> material{"shaders/lit.glsl"};
    std::vector<eng::Ref<eng::SceneObject>> targetParts = std::vector<eng::Ref<eng::SceneObject>>(9);
    std::vector<std::string> defaultEquipPartPaths = std::vector<std::string>(9);

    /// The smallest power of two above `into`, at least 2 and at most 1024.
    static std::int32_t get2Pow(std::int32_t into);

    void onStart() override;
    /// Merges every active skinned mesh below `root` onto root's own (made when it has none).
    void Combine(eng::SceneObject* root);

    static void bind(eng::ClassBuilder<CharacterCombine>& c);
};
