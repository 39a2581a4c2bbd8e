/*
 * Registers the title scene's character and turret components with the given type registry.
 */
#include "demo/DemoTypes.h"

#include "demo/EnemyCtrlStartScreen.h"
#include "demo/ZorviCtrlStartScreen.h"

namespace zorvi {

void RegisterDemoTypes(TypeRegistry& types) {
    types.Register<ZorviCtrlStartScreen>();
    types.Register<EnemyCtrlStartScreen>();
}

}  // namespace zorvi
