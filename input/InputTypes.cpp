#include "input/InputTypes.h"

#include "input/IdleOpacity.h"
#include "input/UIButtonsManager.h"

namespace zorvi {

void RegisterInputTypes(TypeRegistry& types) {
    types.Register<UIButtonsManager>();
    types.Register<IdleOpacity>();
}

}  // namespace zorvi
