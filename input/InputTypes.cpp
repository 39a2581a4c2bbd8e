#include "input/InputTypes.h"

#include "input/UIButtonsManager.h"

namespace zorvi {

void RegisterInputTypes(TypeRegistry& types) {
    types.Register<UIButtonsManager>();
}

}  // namespace zorvi
