#include "platform/physics/PhysicsComponents.h"

#include "platform/core/Fields.h"

namespace zorvi {

PhysicsSystem* PhysicsSystem::Current() {
    Engine* engine = Engine::TryCurrent();
    return engine ? engine->GetSubsystem<PhysicsSystem>() : nullptr;
}

namespace {
Collider* ColliderOf(const std::map<uint64_t, Ref<Collider>>& colliders, uint64_t key) {
    auto it = colliders.find(key);
    return it == colliders.end() ? nullptr : it->second.Get();
}

// Runs a contact step on every enabled component of the collider's object.
void Deliver(Collider* self, Collider* other, const physics::ContactSide& side, bool begin) {
    if (!self) return;
    Collision collision;
    if (other) collision.other = &other->GetObject();
    collision.contacts.push_back({side.point, side.normal});
    // Copy: a contact step may add or remove components.
    const auto components = self->GetObject().Components();
    for (const auto& c : components)
        if (c->IsActiveAndEnabled()) c->GetObject().GetEngine().SendCollision(*c, collision, begin);
}
}  // namespace

void PhysicsSystem::PhysicsPhase(Engine&) {
    // Bodies follow their objects as the last frame left them.
    for (auto it = colliders_.begin(); it != colliders_.end();) {
        Collider* c = it->second.Get();
        if (!c) {
            it = colliders_.erase(it);
            continue;
        }
        if (c->body_.IsSet()) world_.SetPose(c->body_, c->WorldPose());
        ++it;
    }
    const physics::StepEvents& events = world_.Step();
    // Copies: a contact step may create or destroy colliders.
    const std::vector<physics::ContactEvent> begins = events.begins;
    const std::vector<physics::ContactEvent> ends = events.ends;
    for (const physics::ContactEvent& e : begins) {
        Collider* a = ColliderOf(colliders_, e.first.key);
        Collider* b = ColliderOf(colliders_, e.second.key);
        Deliver(a, b, e.first, true);
        Deliver(b, a, e.second, true);
    }
    for (const physics::ContactEvent& e : ends) {
        Collider* a = ColliderOf(colliders_, e.first.key);
        Collider* b = ColliderOf(colliders_, e.second.key);
        Deliver(a, b, e.first, false);
        Deliver(b, a, e.second, false);
    }
}

physics::Pose Collider::WorldPose() const {
    const Object& o = GetObject();
    return {o.Position(), o.Rotation(), o.LossyScale()};
}

void Collider::OnEnable() {
    PhysicsSystem* physics = PhysicsSystem::Current();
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
        physics->colliders_[desc.key] = this;
    }
}

void Collider::OnDisable() {
    if (PhysicsSystem* physics = PhysicsSystem::Current())
        if (body_.IsSet()) physics->World().SetEnabled(body_, false);
}

void Collider::OnDestroy() {
    if (PhysicsSystem* physics = PhysicsSystem::Current())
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
    PhysicsSystem* physics = PhysicsSystem::Current();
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
    isGrounded = controller_->SimpleMove(velocity, Time::DeltaTime());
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
