#include "player/PlayerTypes.h"

#include "player/ArenaEdge.h"
#include "player/ZorviCtrl.h"

namespace zorvi {

void RegisterPlayerTypes(TypeRegistry& types) {
    types.Register<ZorviCtrl>();
    types.Register<ArenaEdge>();
}

}  // namespace zorvi
