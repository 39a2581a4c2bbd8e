// The sound registry's component types (platform/audio has RegisterAudioTypes for its own).
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

void RegisterSoundRegistryTypes(TypeRegistry& types);

}  // namespace zorvi
