// The play scene's character: its state, its per-frame dispatch, locomotion, kicks, shooting,
// damage and death.
#pragma once

#include <string>

#include "audio/AudioManager.h"
#include "combat/DamageTarget.h"
#include "input/UIButtonsManager.h"
#include "platform/GameApi.h"

namespace zorvi {

/// Holds the character's state code, life and action flags and runs its update, which
/// dispatches on the state code to locomotion, attacks and shooting.
class ZorviCtrl : public Component, public CharacterTarget {
    ZORVI_COMPONENT(ZorviCtrl)
public:
    float walkSpeed = 0;
    float chargeSpeed = 0;
    float rotaSpeed = 0;
    float gravity = 0;
    float life = 200;
    Ref<Slider> healthBar;
    ObjectRef gameOverScreen;
    float fireRate = 0;
    TemplateRef bulletToSpawn;
    std::string shootType;
    bool invincible = false;

    /// Damage from a projectile.
    void TakeDamage(float damagePower) override;
    bool IsInvincible() const override { return invincible; }

protected:
    void Start() override;
    void Update() override;

private:
    Object* CreateExtraFirePoint(Object* originalFirePoint, Vec3 rotaAmount, Vec3 moveAmount);
    void SetState(int code);
    bool OnlyButton(bool UIButtonsManager::*button) const;
    /// Shared by the three kicks: the area on, the sound, the flag sequences, the wait.
    struct Kick;
    Sequence KickTime(const Kick& kick);
    bool Stunned() const;

    void Die();
    Sequence DieTime();
    Sequence TakeDamageTime();
    void Attack1();
    Sequence Attack1Time();
    void Attack2();
    Sequence Attack2Time();
    void Attack3();
    Sequence Attack3Time();
    void WinPose();
    Sequence WinPoseTime();
    void SpawnBullet0();
    void SpawnBullet1();
    void SpawnBullet2();
    void DoubleSpawnHoming(const TemplateRef& bulletToSpawn, Object* thisFirePoint,
                           float UpDownDistance, int right);
    Sequence SpawnBulletWaitTime();

    void Jump();
    Sequence JumpTime();
    Sequence InvincibleTime(float t);
    void CharaWalk();
    void CharaCharge();
    void PrepareTimeForCharge(float t);
    Sequence NotOkToMoveTime(float t);
    void CharaRota();
    void CharaMove();
    void CharaJumpMove();
    Sequence OkToJumpMoveTime(float t);
    void TurnAround(float t, float turnAmount);
    void TurnAroundCtrl();

    float fullLife = 0;
    Ref<Image> healthFill;
    Ref<CharacterController> charaControl;
    Ref<Animator> anim;
    int state = 0;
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
    Ref<UIButtonsManager> uIButtonsManager;
    float turnAroundCurrentAmount = 0;
    float turnAroundAmount = 180;
    bool okToTurnAorund = false;
    float startTurnAroundTime = 0;
    int turnAroundDire = -1;
    Ref<AudioManager> audioManager;
};

}  // namespace zorvi
