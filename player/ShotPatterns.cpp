/*
 * Spawns the bullets of the laser, spread and homing patterns and holds the timer gate that
 * callers pass first. Changes to speed, damage, bouncing and homing are made on the spawned
 * copies, not on the template.
 */
#include "player/ShotPatterns.h"

#include "combat/HomingProjectile.h"
#include "combat/ProjectileMove.h"

namespace zorvi::shots {

bool Gate(const GameClock& time, bool okToShoot, float& timeOkToFire, float interval) {
    if (!okToShoot || !(time.GameTime() > timeOkToFire)) return false;
    // Counted from now, not from the old deadline, so a late shot is not made up for. At time 10
    // with interval 0.05 the next shot needs a time above 10.05.
    timeOkToFire = time.GameTime() + interval;
    return true;
}

Object* SpawnLaser(const Object& bulletToSpawn, const Object& firePoint, float speedFactor,
                   bool enableReflection) {
    Object* copy =
        firePoint.Game().Instantiate(bulletToSpawn, firePoint.Position(), firePoint.Rotation());
    if (auto* move = copy->GetComponent<ProjectileMove>()) {
        move->speed *= speedFactor;
        if (enableReflection) move->reflectionIsEnabled = true;
    }
    return copy;
}

Object* SpawnSpread(const Object& bulletToSpawn, const Object& firePoint, Random& random,
                    float speedFactor, float damageFactor) {
    Vec3 angles = firePoint.EulerAngles();
    // Two separate statements keep the draw order fixed; as arguments of one call it would be
    // unspecified.
    const int pitch = random.Range(-5, 1);
    const int yaw = random.Range(-15, 15);
    angles += Vec3(float(pitch), float(yaw), 0);
    Object* copy =
        firePoint.Game().Instantiate(bulletToSpawn, firePoint.Position(), math::Euler(angles));
    if (auto* move = copy->GetComponent<ProjectileMove>()) {
        move->speed *= speedFactor;
        move->damagePower *= damageFactor;
    }
    return copy;
}

std::array<Object*, 2> DoubleSpawnHoming(const Object& bulletToSpawn, Object& thisFirePoint,
                                         float upDownDistance, int right) {
    const float d = upDownDistance;
    const float r = float(right);
    auto shift = [&](Vec3 by) {
        thisFirePoint.SetLocalPosition(thisFirePoint.LocalPosition() + by);
    };
    auto spawn = [&] {
        return thisFirePoint.Game().Instantiate(bulletToSpawn, thisFirePoint.Position(),
                                                thisFirePoint.Rotation());
    };
    // With d = 0.2 and right = 1 the shifts are (0, 0.2, 0), (0.4, -0.4, 0.2) and (-0.4, 0.2,
    // -0.2). They sum to zero, and the second bullet starts 0.4 outwards, 0.2 below and 0.2 ahead.
    shift(Vec3(0, d, 0));
    Object* a = spawn();
    shift(Vec3(2 * r * d, -2 * d, d));
    Object* b = spawn();
    shift(Vec3(-2 * r * d, d, -d));
    for (Object* copy : {a, b})
        if (auto* homing = copy->GetComponent<HomingProjectile>()) homing->SetEnabled(true);
    return {a, b};
}

std::array<Object*, 4> SpawnHoming(const Object& bulletToSpawn, Object& firePoint1,
                                   Object& firePoint2, float upDownDistance) {
    const auto right = DoubleSpawnHoming(bulletToSpawn, firePoint1, upDownDistance, 1);
    const auto left = DoubleSpawnHoming(bulletToSpawn, firePoint2, upDownDistance, -1);
    return {right[0], right[1], left[0], left[1]};
}

}  // namespace zorvi::shots
