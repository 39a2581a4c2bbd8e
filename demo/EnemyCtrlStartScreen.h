// A turret of the title scene's demo: placed in the scene, it bobs up and down, aims near the
// demo character and fires at her after a random first delay. It cannot be hurt.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

class EnemyCtrlStartScreen : public Component {
    ZORVI_COMPONENT(EnemyCtrlStartScreen)
public:
    /// Fraction of the way to the aim that the gun turns each frame (not scaled by frame time).
    float aimSpeed = 0;
    /// Shots per second; 0 never fires again.
    float fireRate = 0;
    TemplateRef bulletToSpawn;
    /// Game time after which the next shot fires; the fire-rate setting writes it.
    float timeOkToFire = 0;

protected:
    void Start() override;
    void Update() override;

private:
    void RandomPosGenerate();
    void MoveUpDown();
    void GunRotate(Vec3 target);
    void SpawnBullet();

    float moveAmount = 2;
    float beginPosY = 0;
    float moveSpeed = 1.7f;
    ObjectRef player;
    ObjectRef gun;
    ObjectRef firePoint;
    Vec3 randomPos{0, 0, 0};
};

}  // namespace zorvi
