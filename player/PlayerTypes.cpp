#include "player/PlayerTypes.h"

#include "player/GameOverPanel.h"
#include "player/ZorviCtrl.h"

namespace zorvi {

void RegisterPlayerTypes(TypeRegistry& types) {
    types.Register<ZorviCtrl>();
    types.Register<GameOverPanel>();
}

}  // namespace zorvi
