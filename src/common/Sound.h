#pragma once
// One-shot sounds from game code, at the place of the object that makes them:
//
//   sound::play(object(), "sfx/hit.ogg");
//
// The object's AudioSource plays the clip (with its volume and distances); an object without one
// gets a spatial source of the defaults. A null object, or a world without sound, plays nothing.
#include "core/SceneObject.h"

namespace sound {
void play(eng::SceneObject* from, const char* clip);
}
