// Exact pair tests between placed shapes, ray tests and swept (time of impact) tests.
#pragma once

#include <glm/glm.hpp>

#include "platform/physics/Shape.h"

namespace zorvi::physics {

/// How two shapes stand to each other.
struct Separation {
    float distance = 0.0f;  // > 0: the gap between them; <= 0: they overlap by -distance
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit, out of b's surface towards a
    glm::vec3 pointA{0.0f};              // a's surface point nearest to (or deepest in) b
    glm::vec3 pointB{0.0f};              // b's surface point nearest to (or deepest in) a

    /// The contact point both sides report: midway between the two surfaces.
    glm::vec3 Point() const { return (pointA + pointB) * 0.5f; }
};

/// Measures two shapes. The distance is exact for every pair except separated boxes, where it
/// is the separating-axis gap: never more than the true gap, zero exactly when they touch.
/// Under a translation the distance is a convex function of the amount moved, and it changes no
/// faster than the translation, which is what the swept test relies on.
Separation Separate(const WorldShape& a, const WorldShape& b);

/// True when the two shapes overlap or touch.
inline bool Overlap(const WorldShape& a, const WorldShape& b) {
    return Separate(a, b).distance <= 0.0f;
}

/// A ray's first entry into a shape.
struct RayHit {
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

/// Casts a ray (unit `direction`) at a shape. A ray that starts inside the shape does not hit it.
bool RayCast(const WorldShape& shape, const glm::vec3& origin, const glm::vec3& direction,
             float maxDistance, RayHit* hit);

/// The first touch of a shape moving by a translation.
struct SweepHit {
    float fraction = 0.0f;       // of the motion, in [0, 1]
    bool startedInside = false;  // overlapping already at fraction 0
    Separation contact;          // a placed at `fraction` against b
};

/// Moves `a` along `motion` (a straight translation) and finds where it first comes within
/// `tolerance` of `b`, by conservative advancement: each step advances by the current gap, so
/// it can never step over b however thin b is or however far a moves.
bool Sweep(const WorldShape& a, const glm::vec3& motion, const WorldShape& b, float tolerance,
           SweepHit* hit);

}  // namespace zorvi::physics
