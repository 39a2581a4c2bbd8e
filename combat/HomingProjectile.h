// Turns a bullet towards a point near the nearest enemy in the camera's view for about a second,
// then lets it fly straight. Sits switched off on bullet templates; the shot switches it on.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

class HomingProjectile : public Component {
    ZORVI_COMPONENT(HomingProjectile)
protected:
    void Start() override;
    void Update() override;

private:
    Vec3 targetPos{0};
    float turnSpeed = 0;
    ObjectRef targetEnemy;
};

}  // namespace zorvi
