// One of the four armor plates round a turret: a target of its own that breaks when used up.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

class EnemyArmorCtrl : public Component {
    ZORVI_COMPONENT(EnemyArmorCtrl)
public:
    float life = 200;
    int point = 50;
    TemplateRef destroyEffect;

    /// Makes the other three plates and sets all four round the parent turret.
    void InstallArmor();
    void TakeDamage(float damagePower);

private:
    void Die();
};

}  // namespace zorvi
