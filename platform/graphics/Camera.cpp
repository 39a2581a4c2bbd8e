/*
 * Finds the main camera by tag and projects world points to viewport coordinates. The projection
 * uses the object's position and rotation, the vertical field of view and the screen's aspect; the
 * clip planes take no part in it.
 */
#include "platform/graphics/Camera.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/math/Math.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Camera)
void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Public(ZF(fieldOfView)).Public(ZF(nearClipPlane)).Public(ZF(farClipPlane));
}

Camera* Camera::Main(const GameContext& game) {
    Object* o = game.FindWithTag("MainCamera");
    return o ? o->GetComponent<Camera>() : nullptr;
}

float Camera::Aspect() const {
    const Screen& s = GetObject().GetEngine().Screen();
    return float(s.width) / float(s.height);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Object& o = GetObject();
    const Vec3 local = glm::inverse(o.Rotation()) * (world - o.Position());
    const float depth = local.z;
    // A point in the camera's own plane has no projection; put it at infinity's edge.
    const float z = std::abs(depth) < 1e-6f ? (depth < 0 ? -1e-6f : 1e-6f) : depth;
    // At 60 degrees tanHalf is about 0.577, so a point 10 units ahead and 5.77 up gets ndcY 1 and
    // viewport y 1, the top edge.
    const float tanHalf = math::Tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    const float ndcY = local.y / (z * tanHalf);
    const float ndcX = local.x / (z * tanHalf * Aspect());
    return Vec3(0.5f + 0.5f * ndcX, 0.5f + 0.5f * ndcY, depth);
}

}  // namespace zorvi
