/*
 * Pushes bodies along a forward direction every frame and shows an object on request.
 */
#include "diagnostics/testers.h"

#include "core/SceneObject.h"

eng::Ref<debugu> debugu::de;

void uitest::sssssss() { g->setActive(true); }

void uitest::bind(eng::ClassBuilder<uitest>& c) {
    c.field("g", &uitest::g);
    c.method("sssssss", &uitest::sssssss);
}

// The direction comes from this component's own object, not the body's; with a unit forward, li =
// 2 gives a force of 20.
void testt2::onFrame() { rgbd->applyForce(object()->forward() * 10.0f * li); }

void testt2::bind(eng::ClassBuilder<testt2>& c) {
    c.field("li", &testt2::li);
    c.field("rgbd", &testt2::rgbd);
}

void phytest::onFrame() {
    // Each way has its own strength: with ccccc false and spped2 = 3, the push is three times the
    // reversed forward direction.
    const eng::Vec3 local = ccccc ? object()->forward() * spped : -object()->forward() * spped2;
    // Read in the body's own axes: turned by the body's rotation into the world.
    rg->applyForce(rg->object()->rotation() * local);
}

void phytest::bind(eng::ClassBuilder<phytest>& c) {
    c.field("ccccc", &phytest::ccccc);
    c.field("rg", &phytest::rg);
    c.field("spped", &phytest::spped);
    c.field("spped2", &phytest::spped2);
}

void debugu::bind(eng::ClassBuilder<debugu>& c) {
    c.field("sc", &debugu::sc);
    c.staticField("de", &debugu::de);
}
