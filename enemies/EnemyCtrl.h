// The turret: rises out of the ground spinning, then aims its gun ball at the character and
// fires. Also drives the extra gun mounted on some turrets.
#pragma once

#include "combat/DamageTarget.h"
#include "platform/GameApi.h"

namespace zorvi {

class EnemyCtrl : public Component, public EnemyTarget {
    ZORVI_COMPONENT(EnemyCtrl)
public:
    float aimSpeed = 0;
    float fireRate = 0;
    float life = 100;
    TemplateRef destroyEffect;
    TemplateRef bulletToSpawn;
    float timeOkToFire = 0;
    int point = 0;

    void TakeDamage(float damagePower) override;
    float Life() const override { return life; }
    int Point() const override { return point; }
    /// Mounts this turret, just made as a child of another, on its side above that one.
    void InstallExtraGun();

protected:
    void Awake() override;
    void Update() override;

private:
    void Appear();
    void GunRotate(Vec3 target);
    void SpawnBullet();
    void Die();

    float posY = 0;
    ObjectRef player;
    ObjectRef gun;
    ObjectRef cube;
    ObjectRef firePoint;
};

}  // namespace zorvi
