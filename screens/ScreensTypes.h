#pragma once

#include "platform/core/Type.h"

namespace zorvi {

void RegisterScreensTypes(TypeRegistry& types);

}  // namespace zorvi
