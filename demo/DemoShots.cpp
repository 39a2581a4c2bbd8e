/*
 * Makes the demo's bullets by copying a template at a fire point, then adjusting the copy's
 * ProjectileMove or switching on its homing. The helpers accept null, so a missing template or
 * component skips only the steps that depend on it.
 */
#include "demo/DemoShots.h"

#include "combat/ProjectileMove.h"

namespace zorvi::demo {

namespace {
Object* SpawnAt(const TemplateRef& bullet, Vec3 position, Quat rotation) {
    if (!bullet) return nullptr;
    return Instantiate(*bullet, position, rotation);
}

ProjectileMove* MoveOf(Object* copy) {
    return copy ? copy->GetComponent<ProjectileMove>() : nullptr;
}

// The homing steering is a component of the bullet template, switched off in its data; it is
// looked up by name so that a template without one still fires plain bullets.
void EnableHoming(Object* copy) {
    if (!copy) return;
    // The type is null when the registry has no component of that name; the copy then stays a
    // plain bullet.
    const TypeInfo* homing = copy->GetEngine().Types().Find("HomingProjectile");
    if (Component* c = homing ? copy->GetComponent(*homing) : nullptr) c->SetEnabled(true);
}
}  // namespace

Object* SpawnStraight(const TemplateRef& bullet, const Object* firePoint, float speedScale) {
    if (!firePoint) return nullptr;
    Object* copy = SpawnAt(bullet, firePoint->Position(), firePoint->Rotation());
    if (ProjectileMove* move = MoveOf(copy)) move->speed *= speedScale;
    return copy;
}

Object* SpawnSpread(const TemplateRef& bullet, const Object* firePoint, Random& random,
                    float speedScale, float damageScale) {
    if (!firePoint) return nullptr;
    Vec3 e = firePoint->EulerAngles();
    const int pitch = random.Range(-5, 1);
    const int yaw = random.Range(-15, 15);
    e += Vec3(float(pitch), float(yaw), 0);
    Object* copy = SpawnAt(bullet, firePoint->Position(), math::Euler(e));
    // Scaling starts from the copied values: a speed of 10 with a speedScale of 1.5 gives 15 on
    // this copy, and the next copy starts from 10 again.
    if (ProjectileMove* move = MoveOf(copy)) {
        move->speed *= speedScale;
        move->damagePower *= damageScale;
    }
    return copy;
}

void DoubleSpawnHoming(const TemplateRef& bullet, Object* firePoint, float upDown, int right) {
    if (!firePoint || !bullet) return;
    const float d = upDown, r = float(right);
    // The fire point itself is moved, so the offsets follow its parent's axes while Position gives
    // the resulting place for each copy. With d 0.5, r 1 and a start at (0, 0, 0), the first copy
    // is made at (0, 0.5, 0) and the second at (1, -0.5, 0.5).
    firePoint->SetLocalPosition(firePoint->LocalPosition() + Vec3(0, d, 0));
    Object* a = SpawnAt(bullet, firePoint->Position(), firePoint->Rotation());
    firePoint->SetLocalPosition(firePoint->LocalPosition() + Vec3(2 * r * d, -2 * d, d));
    Object* b = SpawnAt(bullet, firePoint->Position(), firePoint->Rotation());
    // The three moves must add up to zero, or the fire point would drift with each call; change
    // one offset and the others have to follow.
    firePoint->SetLocalPosition(firePoint->LocalPosition() + Vec3(-2 * r * d, d, -d));
    EnableHoming(a);
    EnableHoming(b);
}

}  // namespace zorvi::demo
