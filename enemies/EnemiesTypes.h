/*
 * Declares the one call that registers the enemy component types.
 */
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

void RegisterEnemiesTypes(TypeRegistry& types);

}  // namespace zorvi
