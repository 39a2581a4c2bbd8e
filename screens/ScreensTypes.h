/*
 * Declares the one call that registers the screens' component types.
 */
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

void RegisterScreensTypes(TypeRegistry& types);

}  // namespace zorvi
