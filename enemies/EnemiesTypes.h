#pragma once

#include "platform/core/Type.h"

namespace zorvi {

void RegisterEnemiesTypes(TypeRegistry& types);

}  // namespace zorvi
