// Registers the visual-effects subsystem's classes with reflection; nothing else.
#include "core/Bind.h"
#include "effects/CameraShake.h"
#include "effects/Clouds.h"
#include "effects/DamageNumbers.h"
#include "effects/EmptyMark.h"
#include "effects/FillTrail.h"
#include "effects/HitFlash.h"
#include "effects/Hits.h"
#include "effects/Shapes.h"
#include "effects/SmallMotion.h"
#include "effects/SpringBone.h"
#include "effects/SpringChain.h"
#include "effects/StrikeMark.h"
#include "effects/Water.h"
#include "effects/WindUp.h"

// Gives each component the name that scene data uses: the "kind" in the WindUp.h example is the
// string passed here. The string is separate from the C++ type, so a class renamed in code still
// answers to its old name as long as the string stays. A new effect component needs its own line
// here, with its header among the includes.
void registerEffects() {
    // The second type argument names eng::ImageEffect as the base; the other components are
    // registered without one.
    eng::registerComponent<ProteanCloudEffect, eng::ImageEffect>("ProteanCloudEffect");
    eng::registerComponent<Texture3Dex>("Texture3Dex");
    eng::registerComponent<yunGenerator>("yunGenerator");
    eng::registerComponent<atest>("atest");
    eng::registerComponent<ptt>("ptt");
    eng::registerComponent<Cloud>("Cloud");
    eng::registerComponent<Ripples>("Ripples");
    eng::registerComponent<SpringBone1>("SpringBone1");
    eng::registerComponent<SpringChain>("SpringChain");
    // Maps the names X, Y and Z to 0, 1 and 2. The enum is nested in VertexShape, which is
    // registered as a component separately below.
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
    eng::registerComponent<HitFlash>("HitFlash");
    eng::registerComponent<FillTrail>("FillTrail");
    eng::registerComponent<EmptyMark>("EmptyMark");
    eng::registerComponent<DamageNumbers>("DamageNumbers");
    eng::registerComponent<DamageNumbersTick>("DamageNumbersTick");
    eng::registerComponent<StrikeMark>("StrikeMark");
    eng::registerComponent<WindUp>("WindUp");
    eng::registerComponent<CameraShake>("CameraShake");
    eng::registerComponent<FallMoment>("FallMoment");
}
