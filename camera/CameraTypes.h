// The camera/ folder's component types, registered by the app from its one list.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

void RegisterCameraTypes(TypeRegistry& types);

}  // namespace zorvi
