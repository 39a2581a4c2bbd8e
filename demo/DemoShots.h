// The demo's shots: copies of a bullet template at a fire point, changed on the copy only.
#pragma once

#include "platform/GameApi.h"

namespace zorvi::demo {

/// One copy at the fire point, its speed scaled; returns it (null without a template or point).
Object* SpawnStraight(const TemplateRef& bullet, const Object* firePoint, float speedScale);

/// One copy at the fire point turned by a whole-degree pitch from -5 to 0 and yaw from -15
/// to 14, with its speed and damage scaled.
Object* SpawnSpread(const TemplateRef& bullet, const Object* firePoint, Random& random,
                    float speedScale, float damageScale);

/// Two homing copies at a fire point: one `upDown` above it, one outwards (`right` +1 or -1),
/// below and ahead of it. The fire point ends where it began.
void DoubleSpawnHoming(const TemplateRef& bullet, Object* firePoint, float upDown, int right);

}  // namespace zorvi::demo
