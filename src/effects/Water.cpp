#include "effects/Water.h"

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "render/MeshRenderer.h"

void Ripples::onFrame() {
    // Wrapped well inside a float's exact range, as the shader's waves repeat long before.
    seconds += eng::time::delta() * speed;
    if (seconds > 3600.0f) seconds -= 3600.0f;
    auto* r = getComponent<eng::MeshRenderer>();
    if (!r) {
        if (!reported_) eng::log().error("\"" + object()->path() + "\" (Ripples): no MeshRenderer for \"_Time\"");
        reported_ = true;
        return;
    }
    r->material().setFloat("_Time", seconds);
}

void Ripples::bind(eng::ClassBuilder<Ripples>& c) {
    c.field("speed", &Ripples::speed);
    c.field("seconds", &Ripples::seconds);
}
