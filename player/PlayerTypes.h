#pragma once

#include "platform/core/Type.h"

namespace zorvi {

void RegisterPlayerTypes(TypeRegistry& types);

}  // namespace zorvi
