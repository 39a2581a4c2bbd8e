#include "platform/physics/PhysicsComponents.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/physics/PhysicsSystem.h"

namespace zorvi {

PhysicsSystem* PhysicsSystem::Of(Engine& engine) {
    PhysicsSystem* physics = engine.GetSubsystem<PhysicsSystem>();
    if (physics) physics->world_.SetLog(&engine.Log());
    return physics;
}

Collider* PhysicsSystem::ColliderOf(const physics::ContactSide& side) const {
    if (side.body.index >= colliders_.size()) return nullptr;
    const Slot& slot = colliders_[side.body.index];
    // The slot may have passed to a newer body while the old one's contacts were ending.
    return slot.generation == side.body.generation ? slot.collider.Get() : nullptr;
}

// Runs a contact step on every enabled component of the collider's object.
void PhysicsSystem::Deliver(Collider* self, Collider* other, const physics::ContactSide& side,
                            bool begin) {
    if (!self) return;
    collision_.other = other ? &other->GetObject() : nullptr;
    collision_.contacts.clear();
    collision_.contacts.push_back({side.point, side.normal});
    // Copy: a contact step may add or remove components.
    const auto& components = self->GetObject().Components();
    components_.assign(components.begin(), components.end());
    Engine& engine = self->GetObject().GetEngine();
    for (const auto& c : components_)
        if (c->IsActiveAndEnabled()) engine.SendCollision(*c, collision_, begin);
    // Holding them on would keep destroyed components alive past their objects.
    components_.clear();
}

void PhysicsSystem::PhysicsPhase(Engine& engine) {
    world_.SetLog(&engine.Log());
    // Bodies follow their objects as the last frame left them.
    for (Slot& slot : colliders_) {
        if (!slot.raw || slot.collider.Weak().expired()) continue;
        Collider* c = slot.raw;
        if (!c->body_.IsSet()) continue;
        world_.SetPose(c->body_, c->WorldPose());
        // Contacts reach the components of the collider's own object: one with no contact
        // step among them has no use for its body's pairs with others like it.
        const bool listening = c->GetObject().HasContactSteps();
        if (listening != slot.listening) {
            world_.SetListening(c->body_, listening);
            slot.listening = listening;
        }
    }
    const physics::StepEvents& events = world_.Step();
    // Copies: a contact step may create or destroy colliders.
    begins_.assign(events.begins.begin(), events.begins.end());
    ends_.assign(events.ends.begin(), events.ends.end());
    for (const physics::ContactEvent& e : begins_) {
        // Looked up again for each side: the first side's steps may destroy either collider.
        Deliver(ColliderOf(e.first), ColliderOf(e.second), e.first, true);
        Deliver(ColliderOf(e.second), ColliderOf(e.first), e.second, true);
    }
    for (const physics::ContactEvent& e : ends_) {
        // Looked up again for each side: the first side's steps may destroy either collider.
        Deliver(ColliderOf(e.first), ColliderOf(e.second), e.first, false);
        Deliver(ColliderOf(e.second), ColliderOf(e.first), e.second, false);
    }
    collision_.other = nullptr;
}

physics::Pose Collider::WorldPose() const {
    const Object& o = GetObject();
    return {o.Position(), o.Rotation(), o.LossyScale()};
}

void Collider::OnEnable() {
    PhysicsSystem* physics = PhysicsSystem::Of(GetObject().GetEngine());
    if (!physics) return;
    physics::BodyDesc desc;
    desc.shape = LocalShape();
    desc.pose = WorldPose();
    desc.key = Serial();  // unique, and in creation order
    desc.owner = GetObject().Serial();
    desc.isStatic = GetObject().IsStatic();
    desc.solid = solid;
    if (body_.IsSet() && physics->World().Contains(body_)) {
        physics->World().SetEnabled(body_, true);
        physics->World().Teleport(body_, desc.pose);
    } else {
        body_ = physics->World().Add(desc);
        if (physics->colliders_.size() <= body_.index) physics->colliders_.resize(body_.index + 1);
        physics->colliders_[body_.index] = {this, body_.generation, this};
    }
}

void Collider::OnDisable() {
    if (PhysicsSystem* physics = PhysicsSystem::Of(GetObject().GetEngine()))
        if (body_.IsSet()) physics->World().SetEnabled(body_, false);
}

void Collider::OnDestroy() {
    if (PhysicsSystem* physics = PhysicsSystem::Of(GetObject().GetEngine()))
        if (body_.IsSet()) physics->World().Remove(body_);
    body_ = {};
}

ZORVI_DEFINE_COMPONENT(Collider)
void Collider::Describe(TypeBuilder<Collider>& t) {
    t.Public(ZF(center)).Public(ZF(solid));
}

ZORVI_DEFINE_COMPONENT(BoxCollider)
void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Inherit<Collider>().Public(ZF(size));
}

ZORVI_DEFINE_COMPONENT(SphereCollider)
void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.Inherit<Collider>().Public(ZF(radius));
}

ZORVI_DEFINE_COMPONENT(CapsuleCollider)
void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    t.Inherit<Collider>().Public(ZF(radius)).Public(ZF(height)).Public(ZF(direction));
}

ZORVI_DEFINE_COMPONENT(CharacterController)
void CharacterController::Describe(TypeBuilder<CharacterController>& t) {
    t.Public(ZF(radius))
        .Public(ZF(height))
        .Public(ZF(center))
        .Public(ZF(slopeLimit))
        .Public(ZF(stepOffset))
        .Public(ZF(skinWidth))
        .Public(ZF(gravity))
        .Private(ZF(isGrounded))
        .Private(ZF(verticalSpeed));
}

void CharacterController::Awake() {
    PhysicsSystem* physics = PhysicsSystem::Of(GetObject().GetEngine());
    if (!physics) return;
    physics::ControllerSettings s;
    s.radius = radius;
    s.height = height;
    s.center = center;
    s.slopeLimit = slopeLimit;
    s.stepOffset = stepOffset;
    s.skinWidth = skinWidth;
    s.gravity = gravity;
    controller_ =
        std::make_unique<physics::CharacterController>(physics->World(), GetObject().Serial(), s);
}

void CharacterController::OnEnable() {
    if (controller_) controller_->SetEnabled(true);
}

void CharacterController::OnDisable() {
    if (controller_) controller_->SetEnabled(false);
}

bool CharacterController::SimpleMove(const Vec3& velocity) {
    if (!controller_ || !IsActiveAndEnabled()) return isGrounded;
    Object& o = GetObject();
    // Game code may have moved the object since; start from where it is now.
    controller_->SetPose({o.Position(), o.Rotation(), o.LossyScale()});
    isGrounded = controller_->SimpleMove(velocity, Time().DeltaTime());
    verticalSpeed = controller_->VerticalSpeed();
    o.SetPosition(controller_->Position());
    return isGrounded;
}

void RegisterPhysicsTypes(TypeRegistry& types) {
    types.Register<BoxCollider>();
    types.Register<SphereCollider>();
    types.Register<CapsuleCollider>();
    types.Register<CharacterController>();
}

}  // namespace zorvi
