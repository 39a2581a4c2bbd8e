/*
 * Runs a turret in two phases told apart by height alone: below posY it rises and spins, from
 * there on it aims and fires. Awake picks that height and finds the character and the gun parts
 * that Update needs. Damage arrives separately through TakeDamage, which ends in Die.
 */
#include "enemies/EnemyCtrl.h"

#include <algorithm>
#include <limits>

#include "combat/ProjectileMove.h"
#include "game/Effects.h"
#include "game/Rates.h"
#include "game/Tags.h"
#include "platform/GameApi.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(EnemyCtrl)
void EnemyCtrl::Describe(TypeBuilder<EnemyCtrl>& t) {
    t.Public(ZF(aimSpeed))
        .Public(ZF(fireRate))
        .Public(ZF(life))
        .Public(ZF(destroyEffect))
        .Public(ZF(bulletToSpawn))
        .Private(ZF(posY))
        .Public(ZF(timeOkToFire))
        .Public(ZF(point))
        .Private(ZF(player))
        .Private(ZF(gun))
        .Private(ZF(cube))
        .Private(ZF(firePoint));
}

void EnemyCtrl::Awake() {
    Object& self = GetObject();
    Random& random = self.Game().Random();
    timeOkToFire = Time().GameTime();
    player = FindWithTag(tags::kPlayer);
    gun = self.Find("GunBall");
    cube = self.Find("EnemyCube");
    firePoint = self.Find("GunBall/FirePoint");
    // Between 1.5 and 2.5. From the spawner's height of -1, at 5 units per second, the rise takes
    // about 0.5 to 0.7 s.
    posY = 2 + random.Range(-0.5f, 0.5f);
    const float r = random.Range(-0.2f, 0.3f);
    if (Object* c = cube.Get()) c->SetLocalScale(c->LocalScale() + Vec3(r, 0, r));
    // The turret's own hum plays once, then its source goes.
    if (AudioSource* hum = self.GetComponent<AudioSource>()) Destroy(hum, hum->ClipLength());
    if (Object* bullet = bulletToSpawn.Get())
        if (auto* move = bullet->GetComponent<ProjectileMove>())
            ProjectileMove::SetFlashSound(move->muzzleFlash, true);
}

void EnemyCtrl::Update() {
    Object& self = GetObject();
    if (self.Position().y < posY) {
        Appear();
        return;
    }
    Object* target = player.Get();
    if (!target) return;
    GunRotate(target->Position() + Vec3(0, target->LocalScale().y, 0));
    SpawnBullet();
}

void EnemyCtrl::Appear() {
    Object& self = GetObject();
    const float dt = Time().DeltaTime();
    Vec3 e = self.EulerAngles();
    e.y += 900 * dt;
    self.SetEulerAngles(e);
    self.Translate(Vec3(0, 5 * dt, 0));
}

void EnemyCtrl::GunRotate(Vec3 target) {
    Object* g = gun.Get();
    if (!g) return;
    const Quat aim = math::LookRotation(target - g->Position(), Vec3(0, 1, 0));
    // The 60 makes aimSpeed a fraction per frame at 60 frames per second: 0.05 becomes 0.1 in a
    // frame of 1/30 s. The clamp keeps a long frame from turning past the aim.
    const float t = std::clamp(aimSpeed * Time().DeltaTime() * 60, 0.0f, 1.0f);
    g->SetRotation(math::Slerp(g->Rotation(), aim, t));
}

void EnemyCtrl::SpawnBullet() {
    const float now = Time().GameTime();
    if (!(now > timeOkToFire)) return;
    // Counted from now, not from the old due time, so the time spent rising brings no burst of
    // late shots.
    timeOkToFire = now + OneDivideBy(fireRate);
    Object* muzzle = firePoint.Get();
    if (bulletToSpawn && muzzle)
        Instantiate(*bulletToSpawn, muzzle->Position(), muzzle->Rotation());
}

void EnemyCtrl::TakeDamage(float damagePower) {
    // Already dying this frame: one death, one effect.
    if (GetObject().DestroyRequested()) return;
    life -= damagePower;
    if (life > 0) return;
    // Life() then reports 0 after an oversized hit: 30 less 50 ends at 0, not -20.
    life = 0;
    Die();
}

void EnemyCtrl::Die() {
    Object& self = GetObject();
    if (destroyEffect)
        DestroyAfterClip(Instantiate(*destroyEffect, self.Position(), math::Euler(0, 1, 0)));
    Destroy(&self);
}

void EnemyCtrl::InstallExtraGun() {
    Object& self = GetObject();
    // No height is below this, so Update skips the rise and the gun fires at once from its mount.
    // It must be set after Awake, which writes posY too.
    posY = -std::numeric_limits<float>::infinity();
    if (Object* parent = self.Parent()) self.SetRotation(parent->Rotation());
    self.SetLocalPosition(Vec3(0.2f, 2, 0));
    Vec3 e = self.EulerAngles();
    e.z += -90;
    self.SetEulerAngles(e);
}

}  // namespace zorvi
