/*
 * Registers the bullets' flight, homing and gravity components, the score display and the kick
 * area with the type registry passed in.
 */
#include "combat/CombatTypes.h"

#include "combat/HitScript.h"
#include "combat/HomingProjectile.h"
#include "combat/ProjectileGravity.h"
#include "combat/ProjectileMove.h"
#include "combat/ScoreBar.h"

namespace zorvi {

void RegisterCombatTypes(TypeRegistry& types) {
    types.Register<ProjectileMove>();
    types.Register<ScoreBar>();
    types.Register<HomingProjectile>();
    types.Register<ProjectileGravity>();
    types.Register<HitScript>();
}

}  // namespace zorvi
