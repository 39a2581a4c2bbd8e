// Small builders shared by the physics tests.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/World.h"

namespace zorvi::physics::test {

inline constexpr float kDt = 1.0f / 60.0f;

/// A rotation of `degrees` about `axis`.
inline glm::quat Turn(float degrees, const glm::vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

/// A pose at `p` with an optional rotation.
inline Pose At(const glm::vec3& p, const glm::quat& r = {1, 0, 0, 0}) {
    Pose pose;
    pose.position = p;
    pose.rotation = r;
    return pose;
}

/// A body description in one line.
inline BodyDesc Desc(const Shape& shape, const Pose& pose, std::uint64_t key, bool isStatic = false,
                     bool solid = true, std::uint64_t owner = kNoOwner) {
    BodyDesc d;
    d.shape = shape;
    d.pose = pose;
    d.key = key;
    d.owner = owner == kNoOwner ? key : owner;
    d.isStatic = isStatic;
    d.solid = solid;
    return d;
}

/// The large static ground the game stands on: top face at y = 0.
inline BodyId AddGround(World& world, std::uint64_t key = 1000000) {
    return world.Add(Desc(Shape::Box({0, 0, 0}, {1000, 1, 1000}), At({0, -0.5f, 0}), key, true));
}

}  // namespace zorvi::physics::test
