#include "player/ZorviCtrl.h"

#include <cmath>

#include "combat/ProjectileMove.h"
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
// Attacks, shooting and damage: not built yet.

void ZorviCtrl::Attack1() {}
void ZorviCtrl::Attack2() {}
void ZorviCtrl::Attack3() {}
void ZorviCtrl::WinPose() {}
void ZorviCtrl::TakeDamage(float) {}

}  // namespace zorvi
