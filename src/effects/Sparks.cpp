/*
 * Emits spark bursts from one reused particle system. sparks() asks sparkSystem() for the world's
 * system, has make() build one if there is none, then moves it, colours it and emits.
 */
#include "effects/Sparks.h"

#include "core/SceneObject.h"
#include "core/World.h"
#include "particles/Particles.h"

namespace {
eng::Ref<eng::ParticleSystem> g_sparks;  // the spark system of the world that asked last

eng::ParticleSystem* make(eng::World& world) {
    eng::SceneObject* o = world.createObject("Sparks");
    auto* s = o->addComponent<eng::ParticleSystem>();
    s->playOnStart = false;
    s->looping = false;
    // No steady flow: dots come only from the emit calls in sparks().
    s->rate = 0.0f;
    // Room for 20 bursts of 14 dots, 280 in all.
    s->maxParticles = 20 * effects::kSparksPerHit;
    s->shape = eng::ParticleShape::Sphere;
    s->radius = 0.08f;
    s->startSpeed = 5.5f;
    s->startLifetime = 0.25f;
    s->startSize = 0.16f;
    s->gravity = 0.8f;
    s->worldSpace = true;
    s->additive = true;
    s->fadeOut = true;
    return s;
}
}  // namespace

namespace effects {

eng::ParticleSystem* sparkSystem(const eng::World& world) {
    eng::ParticleSystem* s = g_sparks.get();
    // A system belonging to another world counts as none.
    return s && &s->world() == &world ? s : nullptr;
}

void sparks(eng::World& world, eng::Vec3 at, bool onPlayer) {
    eng::ParticleSystem* s = sparkSystem(world);
    if (!s) g_sparks = s = make(world);
    s->object()->setPosition(at);
    s->startColor = onPlayer ? eng::Colour8{255, 110, 70, 255} : eng::Colour8{255, 215, 120, 255};
    s->emit(kSparksPerHit);
}

}  // namespace effects
