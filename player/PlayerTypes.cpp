/*
 * Adds the character's three component types to the registry passed in, one Register call for
 * each.
 */
#include "player/PlayerTypes.h"

#include "player/ArenaEdge.h"
#include "player/TurretClearance.h"
#include "player/ZorviCtrl.h"

namespace zorvi {

void RegisterPlayerTypes(TypeRegistry& types) {
    types.Register<ZorviCtrl>();
    types.Register<ArenaEdge>();
    types.Register<TurretClearance>();
}

}  // namespace zorvi
