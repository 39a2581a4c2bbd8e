// Fills the play scene with turrets at a steady rate up to a cap, after a short opening burst.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

class EnemySpawn : public Component {
    ZORVI_COMPONENT(EnemySpawn)
public:
    TemplateRef enemy;
    TemplateRef enemyArmor;
    TemplateRef enemyExtraGun;
    float spawnRate = 0;
    int maxNumber = 0;
    float timeOkToSpawn = 0;

protected:
    void Start() override;
    void Update() override;

private:
    Sequence FastMode();
    void Spawn();
    float Interval() const;

    bool isFastMode = false;
};

}  // namespace zorvi
