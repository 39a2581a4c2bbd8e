// Physics on objects: box, sphere and capsule colliders and the character controller. The
// engine's physics step, which reports contacts to the objects' components, is PhysicsSystem.h.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Collision.h"
#include "platform/core/GameContext.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/World.h"

namespace zorvi {

/// A collider on an object; its shape follows the object's transform.
class Collider : public Component {
    ZORVI_COMPONENT(Collider)
public:
    Vec3 center{0, 0, 0};
    /// Solid colliders block character controllers; others (projectiles, kick areas, cameras)
    /// only report contacts.
    bool solid = true;

    /// The shape in the object's own frame.
    virtual physics::Shape LocalShape() const = 0;
    physics::BodyId Body() const { return body_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsSystem;
    physics::Pose WorldPose() const;
    physics::BodyId body_;
};

class BoxCollider : public Collider {
    ZORVI_COMPONENT(BoxCollider)
public:
    Vec3 size{1, 1, 1};
    physics::Shape LocalShape() const override { return physics::Shape::Box(center, size); }
};

class SphereCollider : public Collider {
    ZORVI_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;
    physics::Shape LocalShape() const override { return physics::Shape::Sphere(center, radius); }
};

class CapsuleCollider : public Collider {
    ZORVI_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // 0 x, 1 y, 2 z
    physics::Shape LocalShape() const override {
        return physics::Shape::Capsule(center, radius, height, direction);
    }
};

/// The capsule character controller: simple move, its own gravity, the grounded test.
class CharacterController : public Component {
    ZORVI_COMPONENT(CharacterController)
public:
    float radius = 0.5f;
    float height = 2;
    Vec3 center{0, 1, 0};
    float slopeLimit = 45;
    float stepOffset = 0.3f;
    float skinWidth = 0.08f;
    float gravity = 9.81f;

    /// Moves by the horizontal part of `velocity` times the frame time, sliding along solid
    /// colliders, and falls by its own gravity; returns the grounded test.
    bool SimpleMove(const Vec3& velocity);
    /// Whether the last move ended standing on something.
    bool IsGrounded() const { return isGrounded; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::unique_ptr<physics::CharacterController> controller_;
    bool isGrounded = false;
    float verticalSpeed = 0;
};

void RegisterPhysicsTypes(TypeRegistry& types);

}  // namespace zorvi
