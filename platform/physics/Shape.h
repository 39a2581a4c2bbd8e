// Collider shapes: as authored in an owner's local frame, and as placed in the world.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace zorvi::physics {

/// The kind of a collider's shape.
enum class ShapeType : std::uint8_t { Box, Sphere, Capsule };

/// A collider shape in its owner's local frame, before the owner's scale is applied.
struct Shape {
    ShapeType type = ShapeType::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};  // box: full edge lengths
    float radius = 0.5f;   // sphere and capsule
    float height = 2.0f;   // capsule: end to end, caps included
    int direction = 1;     // capsule axis: 0 x, 1 y, 2 z

    /// A box of full edge lengths `size` around `center`.
    static Shape Box(const glm::vec3& center, const glm::vec3& size);
    /// A sphere.
    static Shape Sphere(const glm::vec3& center, float radius);
    /// A capsule along the local axis `direction` (0 x, 1 y, 2 z).
    static Shape Capsule(const glm::vec3& center, float radius, float height, int direction = 1);
};

/// Where an owner stands: world position, rotation and lossy scale.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

/// Axis-aligned bounds in world units.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    /// True when the two boxes share at least a point.
    bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
    /// The smallest box holding both.
    Aabb Union(const Aabb& o) const { return {glm::min(min, o.min), glm::max(max, o.max)}; }
    /// This box moved by `d`.
    Aabb Translated(const glm::vec3& d) const { return {min + d, max + d}; }
};

/// A shape placed in the world. Spheres and capsules share one form: a segment grown by a
/// radius (a sphere's segment has both ends at its centre), so they share every test.
struct WorldShape {
    ShapeType type = ShapeType::Sphere;
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f};      // box: its local axes as unit columns
    glm::vec3 halfSize{0.0f};  // box
    glm::vec3 p0{0.0f};        // sphere / capsule: segment ends
    glm::vec3 p1{0.0f};
    float radius = 0.0f;  // sphere / capsule

    /// An oriented box.
    static WorldShape MakeBox(const glm::vec3& center, const glm::quat& rotation,
                              const glm::vec3& halfSize);
    /// A sphere.
    static WorldShape MakeSphere(const glm::vec3& center, float radius);
    /// A capsule around the segment a-b.
    static WorldShape MakeCapsule(const glm::vec3& a, const glm::vec3& b, float radius);

    /// This shape moved by `d`.
    WorldShape Translated(const glm::vec3& d) const;
    /// Its axis-aligned bounds.
    Aabb Bounds() const;
    /// True when every number in it is finite.
    bool IsFinite() const;
};

/// Places a local shape at an owner's pose under its lossy scale: a box scales per axis,
/// a sphere by the largest axis, a capsule's length by its own axis and its radius by the larger
/// of the other two. Negative sizes count as positive, a bad axis as y, a zero rotation as none.
WorldShape PlaceShape(const Shape& shape, const Pose& pose);

/// The rotation with unit length, or the identity when it has none or is not finite.
glm::quat SafeRotation(const glm::quat& q);

}  // namespace zorvi::physics
