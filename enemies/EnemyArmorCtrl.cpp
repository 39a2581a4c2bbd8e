/*
 * Surrounds a turret with four armor plates that take damage separately. InstallArmor runs on the
 * first plate, which copies itself three times; from then on TakeDamage wears down one plate's
 * life until Die leaves an effect and removes that plate alone.
 */
#include "enemies/EnemyArmorCtrl.h"

#include "game/Effects.h"
#include "platform/GameApi.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(EnemyArmorCtrl)
void EnemyArmorCtrl::Describe(TypeBuilder<EnemyArmorCtrl>& t) {
    t.Public(ZF(life)).Public(ZF(point)).Public(ZF(destroyEffect));
}

void EnemyArmorCtrl::InstallArmor() {
    Object& self = GetObject();
    Object* parent = self.Parent();
    if (!parent) return;
    const Vec3 at = parent->Position();
    const Quat facing = parent->Rotation();
    const Quat quarter = math::Euler(parent->EulerAngles() + Vec3(0, 90, 0));
    self.SetRotation(facing);
    Object* a = Instantiate(self, at, facing, parent);
    Object* b = Instantiate(self, at, quarter, parent);
    Object* c = Instantiate(self, at, quarter, parent);
    // Offsets are in the parent's space, 1.2 out on each side. The two plates along z are the ones
    // given the extra 90 degrees.
    self.SetLocalPosition(Vec3(1.2f, 0.5f, 0));
    a->SetLocalPosition(Vec3(-1.2f, 0.5f, 0));
    b->SetLocalPosition(Vec3(0, 0.5f, 1.2f));
    c->SetLocalPosition(Vec3(0, 0.5f, -1.2f));
}

void EnemyArmorCtrl::TakeDamage(float damagePower) {
    // Already breaking this frame: one break, one effect.
    if (GetObject().DestroyRequested()) return;
    life -= damagePower;
    if (life <= 0) Die();
}

void EnemyArmorCtrl::Die() {
    Object& self = GetObject();
    if (destroyEffect)
        DestroyAfterClip(Instantiate(*destroyEffect, self.Position(), math::Euler(0, 1, 0)));
    Destroy(&self);
}

}  // namespace zorvi
