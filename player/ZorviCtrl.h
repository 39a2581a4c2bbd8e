// The play scene's character: its state, its per-frame dispatch, locomotion, kicks, shooting,
// damage and death.
#pragma once

#include <string>

#include "audio/AudioManager.h"
#include "combat/DamageTarget.h"
#include "input/UIButtonsManager.h"
#include "platform/GameApi.h"
#include "player/CharacterMoves.h"

namespace zorvi {

/// Holds the character's state code, life and action flags and runs its update, which
/// dispatches on the state code to locomotion, attacks and shooting. The timelines of her jump,
/// kicks, pose and hit reaction are the ones the demo character shares (player/CharacterMoves.h).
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
    /// Her fields, as the shared moves see them.
    moves::Body Moves();
    bool OnlyButton(bool UIButtonsManager::*button) const;

    void Die();
    Sequence DieTime();
    void Attack1();
    void Attack2();
    void Attack3();

    void Jump();
    void CharaWalk();
    void CharaCharge();
    void PrepareTimeForCharge(float t);
    void CharaRota();
    void CharaMove();
    void CharaJumpMove();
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
