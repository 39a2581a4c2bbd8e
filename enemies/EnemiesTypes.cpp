/*
 * Registers the turret, its armor plate and their spawner with the type registry passed in.
 */
#include "enemies/EnemiesTypes.h"

#include "enemies/EnemyArmorCtrl.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"

namespace zorvi {

void RegisterEnemiesTypes(TypeRegistry& types) {
    types.Register<EnemyCtrl>();
    types.Register<EnemyArmorCtrl>();
    types.Register<EnemySpawn>();
}

}  // namespace zorvi
