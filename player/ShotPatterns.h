// The three shot patterns, shared by the play scene's character and the title screen's demo
// character: each takes the bullet template, the fire points and the numbers in which the two
// characters differ.
#pragma once

#include <array>

#include "platform/GameApi.h"

namespace zorvi::shots {

/// The interval of the laser and spread patterns.
inline float RapidInterval(float fireRate) {
    return 0.1f / fireRate;
}
/// The interval of the homing pattern, fifty times the others.
inline float HomingInterval(float fireRate) {
    return 5.0f / fireRate;
}

/// The spread's changes to each copy; the two characters' spreads are alike.
inline constexpr float kSpreadSpeedFactor = 2.5f;
inline constexpr float kSpreadDamageFactor = 2.0f;

/// The gate every pattern passes: shots allowed and the fire timer run out. When it opens it
/// sets the timer to now + `interval`.
bool Gate(const GameClock& time, bool okToShoot, float& timeOkToFire, float interval);

/// One bullet along the fire point, `speedFactor` times faster; bouncing switched on only when
/// `enableReflection` (otherwise the template's setting stays).
Object* SpawnLaser(const Object& bulletToSpawn, const Object& firePoint, float speedFactor,
                   bool enableReflection);

/// One bullet along the fire point turned by a whole-degree pitch of -5 to 0 and yaw of -15 to
/// 14, drawn from `random` in that order.
Object* SpawnSpread(const Object& bulletToSpawn, const Object& firePoint, Random& random,
                    float speedFactor, float damageFactor);

/// Two homing bullets from one fire point: one `upDownDistance` above it, one outwards (to the
/// side `right`, +1 or -1), below and ahead. The fire point ends where it began.
std::array<Object*, 2> DoubleSpawnHoming(const Object& bulletToSpawn, Object& thisFirePoint,
                                         float upDownDistance, int right);

/// The homing pattern: two pairs, from the right and the left extra fire points.
std::array<Object*, 4> SpawnHoming(const Object& bulletToSpawn, Object& firePoint1,
                                   Object& firePoint2, float upDownDistance = 0.2f);

}  // namespace zorvi::shots
