// Effects (flashes, explosions) that the game's folders place in the world.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

/// An effect lives as long as the clip on its own audio source, and goes at once without one.
inline void DestroyAfterClip(Object* effect) {
    if (!effect) return;
    const AudioSource* sound = effect->GetComponent<AudioSource>();
    effect->Game().Destroy(effect, sound ? sound->ClipLength() : 0.0);
}

}  // namespace zorvi
