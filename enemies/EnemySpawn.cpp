/*
 * Adds turrets at random places whenever the timer is due and the count of tagged enemies is below
 * the cap. Start launches FastMode beside Update; the two share isFastMode, which doubles the
 * rate, and timeOkToSpawn. Some turrets also get armor or an extra gun.
 */
#include "enemies/EnemySpawn.h"

#include "enemies/EnemyArmorCtrl.h"
#include "enemies/EnemyCtrl.h"
#include "game/Rates.h"
#include "game/Tags.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(EnemySpawn)
void EnemySpawn::Describe(TypeBuilder<EnemySpawn>& t) {
    t.Public(ZF(enemy))
        .Public(ZF(enemyArmor))
        .Public(ZF(enemyExtraGun))
        .Public(ZF(spawnRate))
        .Public(ZF(maxNumber))
        .Private(ZF(isFastMode))
        .Public(ZF(timeOkToSpawn));
}

float EnemySpawn::Interval() const {
    return OneDivideBy(isFastMode ? spawnRate * 2 : spawnRate);
}

void EnemySpawn::Start() {
    timeOkToSpawn = Time().GameTime();
    StartSequence(FastMode());
}

Sequence EnemySpawn::FastMode() {
    isFastMode = true;
    co_await WaitForSeconds(0.1);
    // Makes a spawn due right after the first 0.1 s, however long the interval already set.
    timeOkToSpawn = Time().GameTime();
    co_await WaitForSeconds(3);
    isFastMode = false;
}

void EnemySpawn::Update() {
    if (isFastMode && Time().TimeScale() == 0.0f) return;
    const size_t count = Game().CountWithTag(tags::kEnemy);
    const float now = Time().GameTime();
    // Compared as signed numbers, so a negative cap stops spawning instead of turning into a huge
    // one.
    if (int64_t(count) >= int64_t(maxNumber)) {
        // Pushed on every frame at the cap, so a freed place fills one full interval later.
        timeOkToSpawn = now + Interval();
        return;
    }
    if (now > timeOkToSpawn) Spawn();
}

void EnemySpawn::Spawn() {
    Random& random = Game().Random();
    timeOkToSpawn = Time().GameTime() + Interval();
    const float x = random.Range(-20.0f, 20.0f);
    const float z = random.Range(-20.0f, 20.0f);
    if (!enemy) return;
    Object* turret = Instantiate(*enemy, Vec3(x, -1, z), Quat(1, 0, 0, 0));
    // Above 0 for a quarter of the range. This branch returns, so a turret never has both extras;
    // the gun's chance is a quarter of the remaining three quarters, 3/16.
    if (random.Range(-3.0f, 1.0f) > 0) {
        if (!enemyArmor) return;
        Object* plate = Instantiate(*enemyArmor, turret);
        if (auto* armor = plate->GetComponent<EnemyArmorCtrl>()) armor->InstallArmor();
        return;
    }
    if (random.Range(-3.0f, 1.0f) > 0 && enemyExtraGun) {
        Object* extra = Instantiate(*enemyExtraGun, turret);
        if (auto* gun = extra->GetComponent<EnemyCtrl>()) gun->InstallExtraGun();
    }
}

}  // namespace zorvi
