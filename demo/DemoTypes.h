// The demo/ folder's component types (the title scene's character and turrets), registered by
// the app from its one list.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

void RegisterDemoTypes(TypeRegistry& types);

}  // namespace zorvi
