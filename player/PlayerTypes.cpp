#include "player/PlayerTypes.h"

#include "player/ZorviCtrl.h"

namespace zorvi {

void RegisterPlayerTypes(TypeRegistry& types) {
    types.Register<ZorviCtrl>();
}

}  // namespace zorvi
