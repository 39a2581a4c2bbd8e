/*
 * Declares the one call that registers combat's component types.
 */
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

void RegisterCombatTypes(TypeRegistry& types);

}  // namespace zorvi
