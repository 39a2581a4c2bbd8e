/*
 * Turns a collider shape given in its owner's units into one placed in the world, and gives that
 * shape's bounds. The Shape factories store their arguments unchecked; PlaceShape replaces
 * non-finite numbers, applies scale, rotation and position in that order, and hands the result to
 * the WorldShape factories. Finite inputs can still overflow when multiplied, so World tests the
 * bounds after placing. No state is kept between calls.
 */
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>

namespace zorvi::physics {

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A NaN or infinite length becomes 0, which shrinks the shape instead of spreading NaN through the
// placement.
float SafeLength(float v) {
    return std::isfinite(v) ? std::fabs(v) : 0.0f;
}

glm::vec3 SafeVec(const glm::vec3& v) {
    return {std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f,
            std::isfinite(v.z) ? v.z : 0.0f};
}

}  // namespace

Shape Shape::Box(const glm::vec3& center, const glm::vec3& size) {
    Shape s;
    s.type = ShapeType::Box;
    s.center = center;
    s.size = size;
    return s;
}

Shape Shape::Sphere(const glm::vec3& center, float radius) {
    Shape s;
    s.type = ShapeType::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

Shape Shape::Capsule(const glm::vec3& center, float radius, float height, int direction) {
    Shape s;
    s.type = ShapeType::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

WorldShape WorldShape::MakeBox(const glm::vec3& center, const glm::quat& rotation,
                               const glm::vec3& halfSize) {
    WorldShape w;
    w.type = ShapeType::Box;
    w.center = center;
    // Bounds needs unit columns here, so the rotation is normalised even when the caller has not
    // done it.
    w.axes = glm::mat3_cast(SafeRotation(rotation));
    w.halfSize = glm::abs(halfSize);
    // A box has no segment, but its ends still get a defined place that Translated moves along
    // with the centre.
    w.p0 = w.p1 = center;
    return w;
}

WorldShape WorldShape::MakeSphere(const glm::vec3& center, float radius) {
    WorldShape w;
    w.type = ShapeType::Sphere;
    w.center = w.p0 = w.p1 = center;
    w.radius = std::fabs(radius);
    return w;
}

WorldShape WorldShape::MakeCapsule(const glm::vec3& a, const glm::vec3& b, float radius) {
    WorldShape w;
    w.type = ShapeType::Capsule;
    w.p0 = a;
    w.p1 = b;
    w.center = (a + b) * 0.5f;
    w.radius = std::fabs(radius);
    return w;
}

WorldShape WorldShape::Translated(const glm::vec3& d) const {
    WorldShape w = *this;
    w.center += d;
    w.p0 += d;
    w.p1 += d;
    return w;
}

Aabb WorldShape::Bounds() const {
    if (type == ShapeType::Box) {
        // Each world axis reaches as far as the box's half sizes projected onto it.
        glm::vec3 extent(0.0f);
        // Half sizes (2, 1, 1) turned 45 degrees about z reach 2 * 0.707 + 1 * 0.707, about 2.12,
        // along x.
        for (int i = 0; i < 3; ++i) extent += glm::abs(axes[i]) * halfSize[i];
        return {center - extent, center + extent};
    }
    const glm::vec3 r(radius);
    return {glm::min(p0, p1) - r, glm::max(p0, p1) + r};
}

bool WorldShape::IsFinite() const {
    // Only the fields its type uses: this runs for every body moved.
    if (type == ShapeType::Box) {
        return Finite(center) && Finite(halfSize) && Finite(axes[0]) && Finite(axes[1]) &&
               Finite(axes[2]);
    }
    // The centre is tested as well as the ends, since a + b can overflow while both are finite.
    return Finite(center) && Finite(p0) && Finite(p1) && std::isfinite(radius);
}

glm::quat SafeRotation(const glm::quat& q) {
    const float len2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    // Dividing by a length near zero would blow up the rotation; the limit on the squared length
    // means a length under 1e-6.
    if (!std::isfinite(len2) || len2 < 1e-12f) return {1.0f, 0.0f, 0.0f, 0.0f};
    return q * (1.0f / std::sqrt(len2));
}

WorldShape PlaceShape(const Shape& shape, const Pose& pose) {
    // A sphere on its object's origin (every bullet) needs neither its rotation nor its scale
    // direction: this runs for each moving body on each step.
    if (shape.type == ShapeType::Sphere && shape.center == glm::vec3(0.0f)) {
        // World::Place repeats this sphere arithmetic, so a change here must be made there too.
        const glm::vec3 scale = glm::abs(SafeVec(pose.scale));
        const float s = std::max(scale.x, std::max(scale.y, scale.z));
        return WorldShape::MakeSphere(SafeVec(pose.position), SafeLength(shape.radius) * s);
    }
    const glm::quat rot = SafeRotation(pose.rotation);
    const glm::vec3 scale = glm::abs(SafeVec(pose.scale));
    // The offset is scaled along the owner's own axes before it is turned: centre (1, 0, 0) at
    // scale 2, turned 90 degrees about z, lands at (0, 2, 0) from the position.
    const glm::vec3 center = SafeVec(pose.position) + rot * (SafeVec(shape.center) * scale);
    switch (shape.type) {
        case ShapeType::Box:
            return WorldShape::MakeBox(center, rot, glm::abs(SafeVec(shape.size)) * scale * 0.5f);
        case ShapeType::Sphere: {
            const float s = std::max(scale.x, std::max(scale.y, scale.z));
            return WorldShape::MakeSphere(center, SafeLength(shape.radius) * s);
        }
        case ShapeType::Capsule:
        default: {
            const int axis = (shape.direction >= 0 && shape.direction <= 2) ? shape.direction : 1;
            const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            const float radius = SafeLength(shape.radius) * across;
            const float height = SafeLength(shape.height) * scale[axis];
            // Height includes the caps, so radius 0.5 and height 2 leave 0.5 on either side of the
            // centre. A height below twice the radius gives 0: both ends meet and the capsule acts
            // as a sphere of that radius.
            const float half = std::max(0.0f, height * 0.5f - radius);
            glm::vec3 local(0.0f);
            local[axis] = half;
            const glm::vec3 d = rot * local;
            return WorldShape::MakeCapsule(center - d, center + d, radius);
        }
    }
}

}  // namespace zorvi::physics
