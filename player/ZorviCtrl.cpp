/*
 * Drives the player character: each frame the state code picks a branch, which turns
 * UIButtonsManager's stick and button values into yaw, controller steps and timed sequences. The
 * sequences come from player/CharacterMoves.h and work on her fields through the body that Moves()
 * builds, so flags such as okToJumpMove can change between frames. Start has to find the
 * controller, the camera pivot and the buttons first, since the movement methods use them
 * untested. Damage comes in through TakeDamage and can end in Dead, where Update neither moves nor
 * turns her.
 */
#include "player/ZorviCtrl.h"

#include <cmath>

#include "combat/ProjectileMove.h"
#include "player/StateCode.h"
#include "player/TurnMath.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(ZorviCtrl)
void ZorviCtrl::Describe(TypeBuilder<ZorviCtrl>& t) {
    // Each field of the class is listed, with Public or Private matching its access in the header.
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

// Changes only the yaw of an object's world rotation, writing the other two angles back as read.
void AddYaw(Object& object, float degrees) {
    Vec3 e = object.EulerAngles();
    e.y += degrees;
    object.SetEulerAngles(e);
}
}  // namespace

// Callers use Moves().SetState and read state straight afterwards, so the body has to refer to the
// fields themselves, not to copies.
moves::Body ZorviCtrl::Moves() {
    return {.owner = *this,
            .state = state,
            .anim = anim,
            .kickArea = kickArea,
            .invincible = invincible,
            .okToJumpMove = okToJumpMove,
            .notOkToMove = notOkToMove,
            .okToShoot = okToShoot,
            .winPoseFinish = winPoseFinish,
            .timeOkToFire = timeOkToFire,
            .fireRate = fireRate,
            .shootType = shootType,
            .bulletToSpawn = bulletToSpawn,
            .firePoint = firePoint,
            .firePoint1 = firePoint1,
            .firePoint2 = firePoint2,
            .audio = &audioManager,
            .shootHeld = [](const Component& self) {
                // The lambda captures nothing and reaches the buttons through the component it is
                // handed, which has to be a ZorviCtrl for the unchecked cast to hold.
                return static_cast<const ZorviCtrl&>(self).uIButtonsManager->shootButtonPressed;
            }};
}

// ---------------------------------------------------------------------------------------------
// Start and the per-frame update

void ZorviCtrl::Start() {
    Object& self = GetObject();
    charaControl = GetComponent<CharacterController>();
    anim = GetComponent<Animator>();
    firePoint = self.Find("FirePoint");
    cam1Pivot = self.Find("Cam1Pivot");
    kickArea = self.Find(moves::kKickAreaPath);
    if (!kickArea) Game().Log().Info("can't find KickArea");
    // Uses firePoint, so it has to follow that lookup.
    const auto extra = moves::ExtraFirePoints(self, firePoint.Get());
    firePoint1 = extra[0];
    firePoint2 = extra[1];
    // The life she starts with becomes the scale for the bar and the low-life colour, so life must
    // be set before Start.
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
        Game().Log().Error("ZorviCtrl on " + self.Path() +
                           " needs a CharacterController, a child \"Cam1Pivot\" and the scene's "
                           "UIButtonsManager; it stays still");
        // With Update off, the movement methods are not reached and need no null tests for the
        // pivot and the buttons.
        SetEnabled(false);
    }
}

void ZorviCtrl::Update() {
    if (Time().TimeScale() == 0.0f) return;

    // The hit reaction and death leave out TurnAround too, so a hit freezes a turn that is half
    // done.
    switch (state) {
        case StateCode::Jump:
        case StateCode::SmallKick:
        case StateCode::JumpKick:
        case StateCode::BigJumpKick:
            if (okToJumpMove) CharaJumpMove();
            TurnAround(0.1f, turnAroundAmount);
            break;
        case StateCode::ShootingPose:
            moves::WinPose(Moves(), moves::kPlayer);
            TurnAround(0.1f, turnAroundAmount);
            break;
        case StateCode::HitReaction:
        case StateCode::Dead:
            break;
        default: {
            // Sees the state the previous frame left, before the reset below.
            PrepareTimeForCharge(moves::kChargeHoldFor);
            // Each free frame starts from Idle and the stick raises the state again. CharaRota
            // handles a sideways stick, CharaWalk and CharaCharge one without a sideways part, and
            // CharaMove needs the state they have settled. Off the ground these are skipped, so
            // WinPose then finds her Idle.
            Moves().SetState(StateCode::Idle);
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
            moves::WinPose(Moves(), moves::kPlayer);
            TurnAround(0.1f, turnAroundAmount);
            break;
        }
    }

    // Lets the controller's own gravity act also in frames in which nothing else moves her.
    CharacterController* controller = charaControl.Get();
    if (controller && controller->Enabled())
        controller->SimpleMove(Vec3(0, gravity, 0) * Time().DeltaTime());
}

// ---------------------------------------------------------------------------------------------
// Locomotion

void ZorviCtrl::CharaRota() {
    // With h at 0 the state is still Idle here, so speed and rate stay 0 and the turn and step
    // below come out as zero.
    const float h = uIButtonsManager->horiSimu;
    const float v = uIButtonsManager->vertiSimu;
    if (h != 0) {
        Moves().SetState(StateCode::ChargingOrTurning);
        if (v < 0) Moves().SetState(StateCode::WalkingBackwards);
    }
    // With rotaSpeed 90 and h at 1, she turns at 60 degrees a second going forwards and at 90
    // going backwards. walkSpeed is negated because the step uses the size of h, which says
    // nothing about forwards or backwards.
    float speed = 0, rate = 0;
    if (state == StateCode::ChargingOrTurning) {
        speed = chargeSpeed;
        rate = rotaSpeed / 1.5f;
    } else if (state == StateCode::WalkingBackwards) {
        speed = -walkSpeed;
        rate = rotaSpeed;
    }
    const float dt = Time().DeltaTime();
    AddYaw(GetObject(), h * rate * dt);
    // The pivot turned with her; turning it back by a tenth makes the camera follow by 90 %.
    AddYaw(*cam1Pivot, -0.1f * h * rate * dt);
    // The hold before a charge stops the step but not the turn above, so she can already swing
    // round on the spot.
    if (notOkToMove) return;
    charaControl->SimpleMove(GetObject().Forward() * std::abs(h) * speed * dt);
}

void ZorviCtrl::CharaWalk() {
    if (uIButtonsManager->horiSimu == 0 && uIButtonsManager->vertiSimu < 0)
        Moves().SetState(StateCode::WalkingBackwards);
}

void ZorviCtrl::CharaCharge() {
    if (uIButtonsManager->horiSimu == 0 && uIButtonsManager->vertiSimu > 0)
        Moves().SetState(StateCode::ChargingOrTurning);
}

// Here v carries the direction, so walkSpeed keeps its sign: v at -1 and walkSpeed 2 give -2 along
// her forward axis, before the frame time. With h not 0, CharaRota has already dealt with this
// frame's step.
void ZorviCtrl::CharaMove() {
    const float h = uIButtonsManager->horiSimu;
    const float v = uIButtonsManager->vertiSimu;
    if (notOkToMove || h != 0) return;
    const float speed = state == StateCode::ChargingOrTurning  ? chargeSpeed
                        : state == StateCode::WalkingBackwards ? walkSpeed
                                                               : 0.0f;
    charaControl->SimpleMove(GetObject().Forward() * v * speed * Time().DeltaTime());
}

// Returns while she is already charging, so the hold is not started again in mid-charge. Pulling
// back needs no hold: v = 0 with h = 1 starts one, v = -1 with h = 1 does not.
void ZorviCtrl::PrepareTimeForCharge(float t) {
    if (state == StateCode::ChargingOrTurning) return;
    const float h = uIButtonsManager->horiSimu;
    const float v = uIButtonsManager->vertiSimu;
    if (v > 0 || (v == 0 && h != 0)) StartSequence(moves::NotOkToMoveTime(Moves(), t));
}

// Wants the jump button alone. The kicks tried after it need that button up, so a jump and a kick
// cannot both start in one frame.
void ZorviCtrl::Jump() {
    const UIButtonsManager& b = *uIButtonsManager;
    if (!b.jumpButtonPressed || b.smallKickButtonPressed || b.jumpKickButtonPressed ||
        b.bigJumpKickButtonPressed || b.shootButtonPressed)
        return;
    state = StateCode::Jump;  // the field alone; the sequence's first step sets both
    StartSequence(moves::JumpTime(Moves(), moves::kPlayer));
}

void ZorviCtrl::CharaJumpMove() {
    const float dt = Time().DeltaTime();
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
    // okToTurnAorund is true while a turn runs, so a press during one cannot move its target.
    // turnAroundCurrentAmount needs no reset here, because TurnAround leaves it at 0 whether it
    // finishes or gives up.
    if (okToTurnAorund || !uIButtonsManager->turnAroundButtonPressed) return;
    // The camera looks along the pivot's backward axis.
    const float target = math::ToEuler(math::Euler(cam1Pivot->EulerAngles() + Vec3(0, 180, 0))).y;
    // The trip through a rotation and back has folded the sum into one circle: a pivot yaw of 270
    // plus 180 is 450, the heading of 90.
    const Turn turn = ShortestTurn(target, GetObject().EulerAngles().y);
    turnAroundDire = turn.direction;
    turnAroundAmount = turn.amount;
    okToTurnAorund = true;
    startTurnAroundTime = Time().GameTime();
}

// Spreads turnAmount degrees over t seconds by frame time: for 180 degrees in 0.1 s, a frame of
// 0.016 s turns 28.8. An amount of 0 ends as well: 0 / 0 is not a number, which makes the lateness
// test false, and the last step then adds 0 and clears the flag.
void ZorviCtrl::TurnAround(float t, float turnAmount) {
    if (!okToTurnAorund) return;
    // Abandoned when the amount turned so far was due more than 0.1 s ago.
    if (Time().GameTime() - (startTurnAroundTime + turnAroundCurrentAmount * t / turnAmount) >
        0.1f) {
        // Happens after a hit reaction, for instance. With 90 of 180 degrees done, due at 0.05 s,
        // the turn is dropped once 0.15 s have passed since its start, and she keeps the yaw
        // reached so far.
        okToTurnAorund = false;
        turnAroundCurrentAmount = 0;
        return;
    }
    const float step = Time().DeltaTime() * turnAmount / t;
    turnAroundCurrentAmount += step;
    if (turnAroundCurrentAmount < turnAmount) {
        AddYaw(GetObject(), step * turnAroundDire);
        AddYaw(*cam1Pivot, -step * turnAroundDire);  // the camera keeps its direction
        return;
    }
    // Takes off the overshoot so that the steps add up to turnAmount: six steps of 28.8 make
    // 172.8, a seventh would make 201.6, so 28.8 - 21.6 leaves 7.2.
    const float last = step - (turnAroundCurrentAmount - turnAmount);
    AddYaw(GetObject(), last * turnAroundDire);
    AddYaw(*cam1Pivot, -last * turnAroundDire);
    okToTurnAorund = false;
    turnAroundCurrentAmount = 0;
}

// ---------------------------------------------------------------------------------------------
// Kicks

bool ZorviCtrl::OnlyButton(bool UIButtonsManager::*button) const {
    // Two of these buttons held together match no request, so neither move starts. The flag asked
    // for must be in the list; another one would give true whenever these five are up.
    const UIButtonsManager& b = *uIButtonsManager;
    bool UIButtonsManager::*const all[] = {
        &UIButtonsManager::smallKickButtonPressed, &UIButtonsManager::jumpKickButtonPressed,
        &UIButtonsManager::bigJumpKickButtonPressed, &UIButtonsManager::jumpButtonPressed,
        &UIButtonsManager::shootButtonPressed};
    for (auto flag : all)
        if ((b.*flag) != (flag == button)) return false;
    return true;
}

void ZorviCtrl::Attack1() {
    if (OnlyButton(&UIButtonsManager::smallKickButtonPressed))
        StartSequence(moves::Attack1Time(Moves(), moves::kPlayer));
}
void ZorviCtrl::Attack2() {
    if (OnlyButton(&UIButtonsManager::jumpKickButtonPressed))
        StartSequence(moves::Attack2Time(Moves(), moves::kPlayer));
}
void ZorviCtrl::Attack3() {
    if (OnlyButton(&UIButtonsManager::bigJumpKickButtonPressed))
        StartSequence(moves::Attack3Time(Moves(), moves::kPlayer));
}

// ---------------------------------------------------------------------------------------------
// Damage and death

void ZorviCtrl::TakeDamage(float damagePower) {
    // Keeps Die from running twice. invincible is not looked at here; callers can ask
    // IsInvincible().
    if (state == StateCode::Dead) return;
    life -= damagePower;
    moves::CancelActions(Moves());
    if (life <= 0) {
        life = 0;
        if (Slider* bar = healthBar.Get()) bar->value = 0;
        Die();
    } else {
        // The bar is taken to run from 0 to 1: damage of 50 out of a full life of 200 takes off
        // 0.25.
        Slider* bar = healthBar.Get();
        // A character that starts without life has no scale to draw the bar on.
        if (bar && fullLife > 0) bar->value -= damagePower / fullLife;
        // Strictly below a quarter: out of 200, a life of 50 keeps the old colour and 49 changes
        // it.
        if (life < fullLife * 25 / 100)
            if (Image* fill = healthFill.Get()) fill->colour = kLowLifeColour;
    }
    moves::StartReaction(Moves(), moves::kPlayer);
}

void ZorviCtrl::Die() {
    if (audioManager) audioManager->Play("damageVoice");
    Moves().SetState(StateCode::Dead);
    // Bullets pass through her from now on, and not even the gravity step moves her.
    if (auto* body = GetComponent<CapsuleCollider>()) body->SetEnabled(false);
    if (CharacterController* controller = charaControl.Get()) controller->SetEnabled(false);
    moves::CancelActions(Moves());
    if (audioManager) audioManager->Play("dieVoice1");
    // Started after CancelActions, so that the cancelling cannot reach it.
    StartSequence(DieTime());
}

// The references are tested after the wait, when they are used, as the scene may have changed in
// those three seconds.
Sequence ZorviCtrl::DieTime() {
    co_await WaitForSeconds(3.0);
    if (audioManager) audioManager->Play("dieVoice2");
    if (Object* panel = gameOverScreen.Get()) panel->SetActive(true);
    Game().SetCursorLockMode(CursorLockMode::None);
    Game().SetCursorVisible(true);
}

}  // namespace zorvi
