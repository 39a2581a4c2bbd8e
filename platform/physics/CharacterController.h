// A walking capsule that slides along solid colliders, steps up small ledges and falls under
// its own gravity. It is moved only by its own calls: nothing pushes it and it pushes nothing.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/physics/World.h"

namespace zorvi::physics {

/// Shape and tuning of a controller. Lengths are in the owner's local units (scaled by its pose).
struct ControllerSettings {
    float radius = 0.5f;
    float height = 2.0f;       // end to end, caps included
    glm::vec3 center{0.0f};    // capsule centre in the owner's frame
    float slopeLimit = 45.0f;  // steepest ground it can stand on, degrees
    float stepOffset = 0.3f;   // highest ledge it steps onto
    float skinWidth = 0.08f;   // how close below counts as standing on something
    float gravity = 9.81f;     // downward acceleration, units/s^2
};

/// Sides on which the last move met something.
enum CollisionFlags : std::uint8_t {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4,
};

/// A capsule character controller living in a World, which must outlive it. Its capsule stays
/// upright whatever the owner's rotation.
class CharacterController {
public:
    /// A controller of the given owner; it never collides with that owner's bodies.
    CharacterController(World& world, std::uint64_t owner, const ControllerSettings& settings = {});
    /// Removes its body, if it has one.
    ~CharacterController();
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    /// Changes shape and tuning; bad numbers fall back to safe ones.
    void SetSettings(const ControllerSettings& settings);
    /// Current shape and tuning.
    const ControllerSettings& Settings() const { return settings_; }

    /// Puts the owner where it is now (call before moving if something else moved it).
    void SetPose(const Pose& pose);
    /// The owner's position, as left by the last move.
    const glm::vec3& Position() const { return pose_.position; }
    /// The owner's pose, with the position as left by the last move.
    const Pose& GetPose() const { return pose_; }

    /// Moves by the horizontal part of `velocity` times `dt`, sliding along solid colliders, and
    /// falls by its own gravity: the vertical speed grows while not grounded and resets when
    /// grounded. Returns whether it ended standing on something. Does nothing when off or dt <= 0.
    bool SimpleMove(const glm::vec3& velocity, float dt);
    /// Moves by a displacement (all three axes), sliding along solid colliders; no gravity.
    std::uint8_t Move(const glm::vec3& motion);

    /// Whether the last move ended standing on something.
    bool IsGrounded() const { return grounded_; }
    /// Sides on which the last move met something.
    std::uint8_t Flags() const { return flags_; }
    /// Current downward speed from gravity (negative while falling).
    float VerticalSpeed() const { return verticalSpeed_; }

    /// Switches the controller (and its body) on or off; off, it neither moves nor collides.
    void SetEnabled(bool enabled);
    /// Whether it is on.
    bool Enabled() const { return enabled_; }

    /// Gives the controller a capsule body in the World, so that projectiles and other bodies
    /// touch it; it follows every move. Replaces a body made before.
    BodyId AttachBody(std::uint64_t key, bool solid = true);
    /// Its body, or an unset handle.
    BodyId Body() const { return body_; }

    /// The capsule as it stands now, in world units.
    WorldShape Capsule() const;

private:
    struct Placed {
        glm::vec3 offset{0.0f};  // owner position to capsule centre
        float radius = 0.5f;
        float halfSegment = 0.5f;
    };

    Placed Measure() const;
    WorldShape CapsuleAt(const glm::vec3& centre, float extraRadius) const;
    bool Cast(const glm::vec3& centre, const glm::vec3& motion, QueryHit* hit) const;
    glm::vec3 Slide(glm::vec3 centre, const glm::vec3& motion, bool walking, std::uint8_t* flags,
                    bool* blocked) const;
    std::uint8_t MoveImpl(const glm::vec3& motion);
    bool Walkable(const glm::vec3& normal) const;
    bool Supported(const QueryHit& hit, const glm::vec3& centre) const;
    void SyncBody();

    World& world_;
    std::uint64_t owner_;
    ControllerSettings settings_;
    Pose pose_;
    Placed placed_;
    bool enabled_ = true;
    bool grounded_ = false;
    std::uint8_t flags_ = kCollidedNone;
    float verticalSpeed_ = 0.0f;
    BodyId body_;
};

}  // namespace zorvi::physics
