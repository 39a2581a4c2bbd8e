// Bends a bullet's heading down towards the ground, so that it flies in an arc. Sits switched
// off on bullet templates; the kick fountain switches it on.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

class ProjectileGravity : public Component {
    ZORVI_COMPONENT(ProjectileGravity)
public:
    float slerpSpeed = 0;

protected:
    void Update() override;

private:
    Quat targetRotation = math::Euler(90, 0, 0);  // forward straight down
};

}  // namespace zorvi
