/*
 * Plays a clip through the object's own audio source, adding one when needed so that later calls
 * find it.
 */
#include "common/Sound.h"

#include "audio/Audio.h"

namespace sound {

void play(eng::SceneObject* from, const char* clip) {
    if (!from || !from->world().module<eng::AudioSystem>()) return;
    eng::AudioSource* source = from->getComponent<eng::AudioSource>();
    if (!source) source = from->addComponent<eng::AudioSource>();
    if (source) source->playSound(clip);
}

}  // namespace sound
