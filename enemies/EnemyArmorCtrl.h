// One of the four armor plates round a turret: a target of its own that breaks when used up.
#pragma once

#include "combat/DamageTarget.h"
#include "platform/GameApi.h"

namespace zorvi {

class EnemyArmorCtrl : public Component, public EnemyTarget {
    ZORVI_COMPONENT(EnemyArmorCtrl)
public:
    float life = 200;
    int point = 50;
    TemplateRef destroyEffect;

    /// Makes the other three plates and sets all four round the parent turret.
    void InstallArmor();
    void TakeDamage(float damagePower) override;
    float Life() const override { return life; }
    int Point() const override { return point; }

private:
    void Die();
};

}  // namespace zorvi
