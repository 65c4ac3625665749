// Registers the visual-effects subsystem's classes with reflection; nothing else.
#include "core/Bind.h"
#include "effects/Clouds.h"
#include "effects/Shapes.h"
#include "effects/SmallMotion.h"
#include "effects/SpringBone.h"
#include "effects/SpringChain.h"

void registerEffects() {
    eng::registerComponent<ProteanCloudEffect, eng::ImageEffect>("ProteanCloudEffect");
    eng::registerComponent<Texture3Dex>("Texture3Dex");
    eng::registerComponent<yunGenerator>("yunGenerator");
    eng::registerComponent<atest>("atest");
    eng::registerComponent<ptt>("ptt");
    eng::registerComponent<Cloud>("Cloud");
    eng::registerComponent<SpringBone1>("SpringBone1");
    eng::registerComponent<SpringChain>("SpringChain");
    eng::registerEnum<VertexShape::Cood>("Cood", {{"X", 0}, {"Y", 1}, {"Z", 2}});
    eng::registerComponent<grid>("grid");
    eng::registerComponent<VertexShape>("VertexShape");
    eng::registerComponent<Rotate>("Rotate");
    eng::registerComponent<RotationZ>("RotationZ");
    eng::registerComponent<SimpleBillboard1111111>("SimpleBillboard1111111");
    eng::registerComponent<ckk>("ckk");
    eng::registerComponent<t2222>("t2222");
    eng::registerComponent<huaman>("huaman");
    eng::registerComponent<br>("br");
    eng::registerComponent<bor>("bor");
    eng::registerComponent<ccc>("ccc");
    eng::registerComponent<LotusSpring>("LotusSpring");
}
