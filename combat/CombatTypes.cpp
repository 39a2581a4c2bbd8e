#include "combat/CombatTypes.h"

#include "combat/ProjectileMove.h"
#include "combat/ScoreBar.h"

namespace zorvi {

void RegisterCombatTypes(TypeRegistry& types) {
    types.Register<ProjectileMove>();
    types.Register<ScoreBar>();
}

}  // namespace zorvi
