// The title scene's demo character: runs laps round its parent pivot by itself, answers the
// keyboard and the number of touches, kicks and shoots like the play scene's character (with
// the moves they share, player/CharacterMoves.h, and numbers of her own), and shows the hit
// reaction without ever dying.
#pragma once

#include <limits>
#include <string>

#include "combat/DamageTarget.h"
#include "platform/GameApi.h"
#include "player/CharacterMoves.h"

namespace zorvi {

class ZorviCtrlStartScreen : public Component, public CharacterTarget {
    ZORVI_COMPONENT(ZorviCtrlStartScreen)
public:
    float gravity = 0;
    float runRotaSpeed = 0;
    float walkRotaSpeed = 0;
    float fireRate = 0;
    std::string shootType;
    TemplateRef bulletToSpawn;
    bool invincible = false;
    float autoRunWaitTime = 0;

    /// Damage from a projectile: the hit reaction, never a death.
    void TakeDamage(float damagePower) override;
    bool IsInvincible() const override { return invincible; }

protected:
    void Start() override;
    void Update() override;

private:
    /// Her fields, as the shared moves see them.
    moves::Body Moves();
    void TurnPivot(float degrees);
    void SetCamChasePosi();
    void AutoRunCtrl();
    void CamChase();
    bool AutoRunOn() const;

    void PrepareTimeForCharge(float t);
    void CharaRota();
    void CharaWalk();
    void CharaCharge();
    void CharaMove();
    void Jump();
    void CharaJumpMove();
    void Attack1();
    void Attack2();
    void Attack3();

    // A hit subtracts from it and leaves it infinite: she never dies.
    float life = std::numeric_limits<float>::infinity();
    Ref<CharacterController> charaControl;
    Ref<Animator> anim;
    int state = 0;
    ObjectRef playerPivot;
    ObjectRef firePoint;
    ObjectRef firePoint1;
    ObjectRef firePoint2;
    ObjectRef cam1Pivot;
    ObjectRef kickArea;
    bool okToJumpMove = false;
    bool notOkToMove = false;
    bool okToShoot = false;
    bool winPoseFinish = true;
    float timeOkToFire = 0;
    float vertiSimu = 0;
    float timeOkToAutoRun = 0;
    Vec3 runLocalPosition{0, 0, 0};
    Vec3 notRunLocalPosition{0, 0, 0};
};

}  // namespace zorvi
