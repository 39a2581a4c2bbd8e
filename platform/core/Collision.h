// What a contact step learns about a collision.
#pragma once

#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace zorvi {

/// One point of contact; the normal points out of the other object towards this one.
struct ContactPoint {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
};

/// A collision as seen from one side.
struct Collision {
    ObjectRef other;
    std::vector<ContactPoint> contacts;
};

}  // namespace zorvi
