// The engine's physics step: reports contacts to the objects' components.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Collision.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/World.h"

namespace zorvi {

/// Step 3 of the frame: moves every collider's body to its object, steps the world, and runs
/// the collision-begin and -end steps of both sides' components.
class PhysicsSystem : public Subsystem {
public:
    physics::World& World() { return world_; }
    void PhysicsPhase(Engine& engine) override;

    /// That engine's physics, or null; its world writes its faults to the engine's log.
    static PhysicsSystem* Of(Engine& engine);

private:
    friend class Collider;
    Collider* ColliderOf(const physics::ContactSide& side) const;
    void Deliver(Collider* self, Collider* other, const physics::ContactSide& side, bool begin);

    struct Slot {
        Ref<Collider> collider;
        uint32_t generation = 0;  // of the body the collider was given
        // The same collider, valid while `collider` has not expired: the pose loop reads every
        // slot on every step and need not lock each one.
        Collider* raw = nullptr;
        bool listening = true;  // as last told to the world
    };
    std::vector<Slot> colliders_;  // by body slot
    physics::World world_;
    // Scratch of the physics phase, kept so that a steady flow of contacts allocates nothing.
    std::vector<physics::ContactEvent> begins_;
    std::vector<physics::ContactEvent> ends_;
    std::vector<std::shared_ptr<Component>> components_;
    Collision collision_;
};

}  // namespace zorvi
