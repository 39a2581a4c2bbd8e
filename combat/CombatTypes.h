#pragma once

#include "platform/core/Type.h"

namespace zorvi {

void RegisterCombatTypes(TypeRegistry& types);

}  // namespace zorvi
