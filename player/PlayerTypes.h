// The player/ folder's component types, registered by the app from its one list.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

void RegisterPlayerTypes(TypeRegistry& types);

}  // namespace zorvi
