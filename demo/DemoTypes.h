// The title scene's demo: its character and turrets.
#pragma once

#include "platform/core/Type.h"

namespace zorvi {

void RegisterDemoTypes(TypeRegistry& types);

}  // namespace zorvi
