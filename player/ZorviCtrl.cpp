#include "player/ZorviCtrl.h"

#include <cmath>

#include "combat/HitScript.h"
#include "combat/ProjectileMove.h"
#include "player/KickArea.h"
#include "player/ShotPatterns.h"
#include "player/StateCode.h"
#include "player/TurnMath.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(ZorviCtrl)
void ZorviCtrl::Describe(TypeBuilder<ZorviCtrl>& t) {
    t.Public(ZF(walkSpeed))
        .Public(ZF(chargeSpeed))
        .Public(ZF(rotaSpeed))
        .Public(ZF(gravity))
        .Public(ZF(life))
        .Public(ZF(healthBar))
        .Public(ZF(gameOverScreen))
        .Private(ZF(fullLife))
        .Private(ZF(healthFill))
        .Public(ZF(fireRate))
        .Private(ZF(charaControl))
        .Private(ZF(anim))
        .Private(ZF(state))
        .Public(ZF(bulletToSpawn))
        .Private(ZF(firePoint))
        .Private(ZF(firePoint1))
        .Private(ZF(firePoint2))
        .Public(ZF(shootType))
        .Private(ZF(cam1Pivot))
        .Private(ZF(kickArea))
        .Public(ZF(invincible))
        .Private(ZF(okToJumpMove))
        .Private(ZF(notOkToMove))
        .Private(ZF(okToShoot))
        .Private(ZF(winPoseFinish))
        .Private(ZF(timeOkToFire))
        .Private(ZF(uIButtonsManager))
        .Private(ZF(turnAroundCurrentAmount))
        .Private(ZF(turnAroundAmount))
        .Private(ZF(okToTurnAorund))
        .Private(ZF(startTurnAroundTime))
        .Private(ZF(turnAroundDire))
        .Private(ZF(audioManager));
}

namespace {
// The health bar's fill below a quarter of her life.
const Vec4 kLowLifeColour(1, 0, 12 / 255.0f, 130 / 255.0f);
constexpr const char* kKickAreaPath = "BindJoints/PelvisRoot/Hips/Leg_R/Knee_R/Foot_R/KickArea";

// Changes only the yaw of an object's world rotation, writing the other two angles back as read.
void AddYaw(Object& object, float degrees) {
    Vec3 e = object.EulerAngles();
    e.y += degrees;
    object.SetEulerAngles(e);
}
}  // namespace

void ZorviCtrl::SetState(int code) {
    state = code;
    if (Animator* a = anim.Get()) a->SetInteger("state", code);
}

// ---------------------------------------------------------------------------------------------
// Start and the per-frame update

void ZorviCtrl::Start() {
    Object& self = GetObject();
    charaControl = GetComponent<CharacterController>();
    anim = GetComponent<Animator>();
    firePoint = self.Find("FirePoint");
    cam1Pivot = self.Find("Cam1Pivot");
    kickArea = self.Find(kKickAreaPath);
    if (!kickArea) Log::Info("can't find KickArea");
    firePoint1 = CreateExtraFirePoint(firePoint.Get(), Vec3(0, 30, 0), Vec3(0.2f, 0, 0));
    firePoint2 = CreateExtraFirePoint(firePoint.Get(), Vec3(0, -30, 0), Vec3(-0.2f, 0, 0));
    fullLife = life;
    if (Object* fill = healthBar ? healthBar->GetObject().Find("Fill Area/Fill") : nullptr)
        healthFill = fill->GetComponent<Image>();
    uIButtonsManager = FindObjectOfType<UIButtonsManager>();
    audioManager = FindObjectOfType<AudioManager>();
    // On the shared templates: every flash made from them afterwards, in any scene, is heard.
    if (auto* move = bulletToSpawn ? bulletToSpawn->GetComponent<ProjectileMove>() : nullptr) {
        ProjectileMove::SetFlashSound(move->muzzleFlash, true);
        ProjectileMove::SetFlashSound(move->hitFlash, true);
    }
    // Without these the update has nothing to read or move: a fault in the scene's data.
    if (!charaControl || !cam1Pivot || !uIButtonsManager) {
        Log::Error("ZorviCtrl on " + self.Path() +
                   " needs a CharacterController, a child \"Cam1Pivot\" and the scene's "
                   "UIButtonsManager; it stays still");
        SetEnabled(false);
    }
}

Object* ZorviCtrl::CreateExtraFirePoint(Object* originalFirePoint, Vec3 rotaAmount,
                                        Vec3 moveAmount) {
    if (!originalFirePoint) return nullptr;
    // A child of the character on the original's local transform, so it starts exactly on it.
    Object* copy = Instantiate(*originalFirePoint, &GetObject());
    copy->SetEulerAngles(copy->EulerAngles() + rotaAmount);
    copy->SetLocalPosition(copy->LocalPosition() + moveAmount);
    return copy;
}

void ZorviCtrl::Update() {
    if (Time::TimeScale() == 0.0f) return;

    switch (state) {
        case StateCode::Jump:
        case StateCode::SmallKick:
        case StateCode::JumpKick:
        case StateCode::BigJumpKick:
            if (okToJumpMove) CharaJumpMove();
            TurnAround(0.1f, turnAroundAmount);
            break;
        case StateCode::ShootingPose:
            WinPose();
            TurnAround(0.1f, turnAroundAmount);
            break;
        case StateCode::HitReaction:
        case StateCode::Dead:
            break;
        default: {
            // Sees the state the previous frame left, before the reset below.
            PrepareTimeForCharge(0.1f);
            SetState(StateCode::Idle);
            CharacterController* controller = charaControl.Get();
            if (controller && controller->IsGrounded()) {
                CharaRota();
                CharaWalk();
                CharaCharge();
                CharaMove();
                Jump();
                Attack1();
                Attack2();
                Attack3();
                TurnAroundCtrl();
            }
            WinPose();
            TurnAround(0.1f, turnAroundAmount);
            break;
        }
    }

    // Lets the controller's own gravity act also in frames in which nothing else moves her.
    CharacterController* controller = charaControl.Get();
    if (controller && controller->Enabled())
        controller->SimpleMove(Vec3(0, gravity, 0) * Time::DeltaTime());
}

// ---------------------------------------------------------------------------------------------
// The generic flag sequences

Sequence ZorviCtrl::InvincibleTime(float t) {
    invincible = true;
    co_await WaitForSeconds(t);
    invincible = false;
}

Sequence ZorviCtrl::NotOkToMoveTime(float t) {
    notOkToMove = true;
    co_await WaitForSeconds(t);
    notOkToMove = false;
}

Sequence ZorviCtrl::OkToJumpMoveTime(float t) {
    okToJumpMove = true;
    co_await WaitForSeconds(t);
    if (state != StateCode::HitReaction && state != StateCode::Dead) okToJumpMove = false;
}

// ---------------------------------------------------------------------------------------------
// Locomotion

void ZorviCtrl::CharaRota() {
    const float h = uIButtonsManager->horiSimu;
    const float v = uIButtonsManager->vertiSimu;
    if (h != 0) {
        SetState(StateCode::ChargingOrTurning);
        if (v < 0) SetState(StateCode::WalkingBackwards);
    }
    float speed = 0, rate = 0;
    if (state == StateCode::ChargingOrTurning) {
        speed = chargeSpeed;
        rate = rotaSpeed / 1.5f;
    } else if (state == StateCode::WalkingBackwards) {
        speed = -walkSpeed;
        rate = rotaSpeed;
    }
    const float dt = Time::DeltaTime();
    AddYaw(GetObject(), h * rate * dt);
    // The pivot turned with her; turning it back by a tenth makes the camera follow by 90 %.
    AddYaw(*cam1Pivot, -0.1f * h * rate * dt);
    if (notOkToMove) return;
    charaControl->SimpleMove(GetObject().Forward() * std::abs(h) * speed * dt);
}

void ZorviCtrl::CharaWalk() {
    if (uIButtonsManager->horiSimu == 0 && uIButtonsManager->vertiSimu < 0)
        SetState(StateCode::WalkingBackwards);
}

void ZorviCtrl::CharaCharge() {
    if (uIButtonsManager->horiSimu == 0 && uIButtonsManager->vertiSimu > 0)
        SetState(StateCode::ChargingOrTurning);
}

void ZorviCtrl::CharaMove() {
    const float h = uIButtonsManager->horiSimu;
    const float v = uIButtonsManager->vertiSimu;
    if (notOkToMove || h != 0) return;
    const float speed = state == StateCode::ChargingOrTurning  ? chargeSpeed
                        : state == StateCode::WalkingBackwards ? walkSpeed
                                                               : 0.0f;
    charaControl->SimpleMove(GetObject().Forward() * v * speed * Time::DeltaTime());
}

void ZorviCtrl::PrepareTimeForCharge(float t) {
    if (state == StateCode::ChargingOrTurning) return;
    const float h = uIButtonsManager->horiSimu;
    const float v = uIButtonsManager->vertiSimu;
    if (v > 0 || (v == 0 && h != 0)) StartSequence(NotOkToMoveTime(t));
}

void ZorviCtrl::Jump() {
    const UIButtonsManager& b = *uIButtonsManager;
    if (!b.jumpButtonPressed || b.smallKickButtonPressed || b.jumpKickButtonPressed ||
        b.bigJumpKickButtonPressed || b.shootButtonPressed)
        return;
    state = StateCode::Jump;  // the field alone; the sequence's first step sets both
    StartSequence(JumpTime());
}

Sequence ZorviCtrl::JumpTime() {
    SetState(StateCode::Jump);
    StartSequence(InvincibleTime(1.4f));
    StartSequence(OkToJumpMoveTime(1.0f));
    co_await WaitForSeconds(1.9f);
    if (state != StateCode::HitReaction && state != StateCode::Dead) SetState(StateCode::Idle);
}

void ZorviCtrl::CharaJumpMove() {
    const float dt = Time::DeltaTime();
    const float speed = 2 * chargeSpeed;
    if (state == StateCode::SmallKick || state == StateCode::JumpKick ||
        state == StateCode::BigJumpKick) {
        // A kick lunges forwards for as long as its window lasts; the stick is not read.
        charaControl->SimpleMove(GetObject().Forward() * speed * dt);
    } else if (state == StateCode::Jump) {
        const float v = uIButtonsManager->vertiSimu;
        const float h = uIButtonsManager->horiSimu;
        charaControl->SimpleMove(GetObject().Forward() * v * speed * dt);
        charaControl->SimpleMove(GetObject().Right() * h * speed * dt);
    }
}

// ---------------------------------------------------------------------------------------------
// Turn-around to the camera's direction

void ZorviCtrl::TurnAroundCtrl() {
    if (okToTurnAorund || !uIButtonsManager->turnAroundButtonPressed) return;
    // The camera looks along the pivot's backward axis.
    const float target = math::ToEuler(math::Euler(cam1Pivot->EulerAngles() + Vec3(0, 180, 0))).y;
    const Turn turn = ShortestTurn(target, GetObject().EulerAngles().y);
    turnAroundDire = turn.direction;
    turnAroundAmount = turn.amount;
    okToTurnAorund = true;
    startTurnAroundTime = Time::GameTime();
}

void ZorviCtrl::TurnAround(float t, float turnAmount) {
    if (!okToTurnAorund) return;
    // Abandoned when the amount turned so far was due more than 0.1 s ago.
    if (Time::GameTime() - (startTurnAroundTime + turnAroundCurrentAmount * t / turnAmount) >
        0.1f) {
        okToTurnAorund = false;
        turnAroundCurrentAmount = 0;
        return;
    }
    const float step = Time::DeltaTime() * turnAmount / t;
    turnAroundCurrentAmount += step;
    if (turnAroundCurrentAmount < turnAmount) {
        AddYaw(GetObject(), step * turnAroundDire);
        AddYaw(*cam1Pivot, -step * turnAroundDire);  // the camera keeps its direction
        return;
    }
    const float last = step - (turnAroundCurrentAmount - turnAmount);
    AddYaw(GetObject(), last * turnAroundDire);
    AddYaw(*cam1Pivot, -last * turnAroundDire);
    okToTurnAorund = false;
    turnAroundCurrentAmount = 0;
}

// ---------------------------------------------------------------------------------------------
// Kicks

struct ZorviCtrl::Kick {
    int code;
    const char* attackType;
    const char* sound;
    Vec3 enlargement;
    float invincibleFor;  // 0: none
    float lungeFor;       // 0: none
    bool soundBeforeInvincible;
    float duration;
};

bool ZorviCtrl::Stunned() const {
    return state == StateCode::HitReaction || state == StateCode::Dead;
}

bool ZorviCtrl::OnlyButton(bool UIButtonsManager::*button) const {
    const UIButtonsManager& b = *uIButtonsManager;
    bool UIButtonsManager::*const all[] = {
        &UIButtonsManager::smallKickButtonPressed, &UIButtonsManager::jumpKickButtonPressed,
        &UIButtonsManager::bigJumpKickButtonPressed, &UIButtonsManager::jumpButtonPressed,
        &UIButtonsManager::shootButtonPressed};
    for (auto flag : all)
        if ((b.*flag) != (flag == button)) return false;
    return true;
}

Sequence ZorviCtrl::KickTime(const Kick& kick) {
    SetState(kick.code);
    kick_area::Open(kickArea.Get(), kick.enlargement, kick.attackType);
    const bool soundFirst = kick.soundBeforeInvincible;
    if (soundFirst && audioManager) audioManager->Play(kick.sound);
    if (kick.invincibleFor > 0) StartSequence(InvincibleTime(kick.invincibleFor));
    if (!soundFirst && audioManager) audioManager->Play(kick.sound);
    if (kick.lungeFor > 0) StartSequence(OkToJumpMoveTime(kick.lungeFor));
    co_await WaitForSeconds(kick.duration);
    // Taken off in every case, also after a hit or death.
    kick_area::Shrink(kickArea.Get(), kick.enlargement);
    if (Stunned()) co_return;
    kick_area::Close(kickArea.Get());
    SetState(StateCode::Idle);
}

void ZorviCtrl::Attack1() {
    if (OnlyButton(&UIButtonsManager::smallKickButtonPressed)) StartSequence(Attack1Time());
}
void ZorviCtrl::Attack2() {
    if (OnlyButton(&UIButtonsManager::jumpKickButtonPressed)) StartSequence(Attack2Time());
}
void ZorviCtrl::Attack3() {
    if (OnlyButton(&UIButtonsManager::bigJumpKickButtonPressed)) StartSequence(Attack3Time());
}
Sequence ZorviCtrl::Attack1Time() {
    static const Kick small{
        StateCode::SmallKick, kicks::kSmallKick, "smallKickVoice", Vec3(0), 0, 0.4f, true, 0.8f};
    return KickTime(small);
}
Sequence ZorviCtrl::Attack2Time() {
    static const Kick jump{StateCode::JumpKick,
                           kicks::kJumpKick,
                           "jumpKickVoice",
                           Vec3(0, 0, 8),
                           1.2f,
                           0.6f,
                           true,
                           1.3f};
    return KickTime(jump);
}
Sequence ZorviCtrl::Attack3Time() {
    static const Kick big{StateCode::BigJumpKick,
                          kicks::kBigJumpKick,
                          "bigJumpKickVoice",
                          Vec3(0, 3, 8),
                          1.9f,
                          0,
                          false,
                          2.0f};
    return KickTime(big);
}

// ---------------------------------------------------------------------------------------------
// Shooting

void ZorviCtrl::WinPose() {
    if (uIButtonsManager->shootButtonPressed) {
        if (winPoseFinish && !okToShoot) StartSequence(WinPoseTime());
    } else if (winPoseFinish && okToShoot) {
        okToShoot = false;
        SetState(StateCode::Idle);
    }
    if (shootType == "Homing")
        SpawnBullet2();
    else if (shootType == "Spread")
        SpawnBullet1();
    else
        SpawnBullet0();  // "Laser", and any name it does not know
}

Sequence ZorviCtrl::WinPoseTime() {
    SetState(StateCode::ShootingPose);
    winPoseFinish = false;
    StartSequence(SpawnBulletWaitTime());
    if (audioManager) audioManager->Play("beamAttackVoice");
    co_await WaitForSeconds(1.0);
    if (Stunned() || winPoseFinish) co_return;
    winPoseFinish = true;
    if (uIButtonsManager->shootButtonPressed) co_return;  // held: the pose goes on firing
    okToShoot = false;
    SetState(StateCode::Idle);
}

Sequence ZorviCtrl::SpawnBulletWaitTime() {
    co_await WaitForSeconds(0.6);
    if (!Stunned() && !winPoseFinish) okToShoot = true;
}

void ZorviCtrl::SpawnBullet0() {
    if (!bulletToSpawn || !firePoint) return;
    if (!shots::Gate(okToShoot, timeOkToFire, shots::RapidInterval(fireRate))) return;
    shots::SpawnLaser(*bulletToSpawn, *firePoint, 2.4f, true);
}

void ZorviCtrl::SpawnBullet1() {
    if (!bulletToSpawn || !firePoint) return;
    if (!shots::Gate(okToShoot, timeOkToFire, shots::RapidInterval(fireRate))) return;
    shots::SpawnSpread(*bulletToSpawn, *firePoint, GetObject().GetEngine().random(),
                       shots::kSpreadSpeedFactor, shots::kSpreadDamageFactor);
}

void ZorviCtrl::SpawnBullet2() {
    if (!bulletToSpawn || !firePoint1 || !firePoint2) return;
    if (!shots::Gate(okToShoot, timeOkToFire, shots::HomingInterval(fireRate))) return;
    DoubleSpawnHoming(bulletToSpawn, firePoint1.Get(), 0.2f, 1);
    DoubleSpawnHoming(bulletToSpawn, firePoint2.Get(), 0.2f, -1);
}

void ZorviCtrl::DoubleSpawnHoming(const TemplateRef& bullet, Object* thisFirePoint,
                                  float UpDownDistance, int right) {
    shots::DoubleSpawnHoming(*bullet, *thisFirePoint, UpDownDistance, right);
}

// ---------------------------------------------------------------------------------------------
// Damage and death

void ZorviCtrl::TakeDamage(float damagePower) {
    if (state == StateCode::Dead) return;
    life -= damagePower;
    okToShoot = false;
    kick_area::Close(kickArea.Get());
    winPoseFinish = true;
    if (life <= 0) {
        life = 0;
        if (Slider* bar = healthBar.Get()) bar->value = 0;
        Die();
    } else {
        Slider* bar = healthBar.Get();
        // A character that starts without life has no scale to draw the bar on.
        if (bar && fullLife > 0) bar->value -= damagePower / fullLife;
        if (life < fullLife * 25 / 100)
            if (Image* fill = healthFill.Get()) fill->colour = kLowLifeColour;
    }
    if (!Stunned()) StartSequence(TakeDamageTime());
}

Sequence ZorviCtrl::TakeDamageTime() {
    SetState(StateCode::HitReaction);
    if (audioManager) audioManager->Play("damageVoice");
    co_await WaitForSeconds(0.7);
    if (state != StateCode::Dead) SetState(StateCode::Idle);
}

void ZorviCtrl::Die() {
    if (audioManager) audioManager->Play("damageVoice");
    SetState(StateCode::Dead);
    // Bullets pass through her from now on, and not even the gravity step moves her.
    if (auto* body = GetComponent<CapsuleCollider>()) body->SetEnabled(false);
    if (CharacterController* controller = charaControl.Get()) controller->SetEnabled(false);
    okToShoot = false;
    kick_area::Close(kickArea.Get());
    winPoseFinish = true;
    if (audioManager) audioManager->Play("dieVoice1");
    StartSequence(DieTime());
}

Sequence ZorviCtrl::DieTime() {
    co_await WaitForSeconds(3.0);
    if (audioManager) audioManager->Play("dieVoice2");
    if (Object* panel = gameOverScreen.Get()) panel->SetActive(true);
    Input& input = GetObject().GetEngine().input();
    input.SetCursorLockMode(CursorLockMode::None);
    input.SetCursorVisible(true);
}

}  // namespace zorvi
