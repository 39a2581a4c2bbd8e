/*
 * Registers the play controls' three component types with the registry that the caller passes in.
 */
#include "input/InputTypes.h"

#include "input/ControlLayout.h"
#include "input/IdleOpacity.h"
#include "input/UIButtonsManager.h"

namespace zorvi {

void RegisterInputTypes(TypeRegistry& types) {
    types.Register<UIButtonsManager>();
    types.Register<IdleOpacity>();
    types.Register<ControlLayout>();
}

}  // namespace zorvi
