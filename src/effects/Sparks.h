#pragma once
// Sparks where a shot meets what it hits: a small burst of bright dots flying out of the point of
// contact and fading within a quarter of a second. One particle system a world makes every
// burst (made the first time one is asked for, made again after a scene load took it); each
// burst is born where its hit was, in the world, so bursts at two places on one frame both show.
//
//   effects::sparks(world, bullet->position(), false);   // the player's shot lands on the boss
//
//   * The player's hits spark gold, hits on the player red-orange.
//   * The system is an ordinary ParticleSystem (additive soft dots), simulated in game time: a
//     hit's pause holds the burst still around the point of contact.
#include "core/Math.h"

namespace eng {
class World;
class ParticleSystem;
}  // namespace eng

namespace effects {
/// Dots in one burst.
inline constexpr int kSparksPerHit = 14;
/// A burst of sparks at `at` (world space); `onPlayer`: the player was hit.
void sparks(eng::World& world, eng::Vec3 at, bool onPlayer);
/// The world's spark system, or nullptr before the first burst (for tests).
eng::ParticleSystem* sparkSystem(const eng::World& world);
}  // namespace effects
