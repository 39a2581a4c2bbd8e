#include "demo/ZorviCtrlStartScreen.h"

#include <cmath>

#include "combat/HitScript.h"
#include "combat/ProjectileMove.h"
#include "player/KickArea.h"
#include "player/ShotPatterns.h"
#include "player/StateCode.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(ZorviCtrlStartScreen)
void ZorviCtrlStartScreen::Describe(TypeBuilder<ZorviCtrlStartScreen>& t) {
    t.Public(ZF(gravity))
        .Public(ZF(runRotaSpeed))
        .Public(ZF(walkRotaSpeed))
        .Private(ZF(life))
        .Public(ZF(fireRate))
        .Private(ZF(charaControl))
        .Private(ZF(anim))
        .Private(ZF(state))
        .Public(ZF(shootType))
        .Public(ZF(bulletToSpawn))
        .Private(ZF(playerPivot))
        .Private(ZF(firePoint))
        .Private(ZF(firePoint1))
        .Private(ZF(firePoint2))
        .Private(ZF(cam1Pivot))
        .Private(ZF(kickArea))
        .Public(ZF(invincible))
        .Private(ZF(okToJumpMove))
        .Private(ZF(notOkToMove))
        .Private(ZF(okToShoot))
        .Private(ZF(winPoseFinish))
        .Private(ZF(timeOkToFire))
        .Private(ZF(vertiSimu))
        .Private(ZF(timeOkToAutoRun))
        .Public(ZF(autoRunWaitTime))
        .Private(ZF(runLocalPosition))
        .Private(ZF(notRunLocalPosition));
}

namespace {
constexpr const char* kKickAreaPath = "BindJoints/PelvisRoot/Hips/Leg_R/Knee_R/Foot_R/KickArea";

// Her laser is faster than the player's (2.5 against 2.4 times the template's speed) and keeps
// the template's bouncing where the player's switches it on.
constexpr float kLaserSpeedFactor = 2.5f;
constexpr bool kLaserReflects = false;

Input& In() {
    return Engine::Current().input();
}
bool Forward() {
    return In().GetKey("w") || In().GetKey("up");
}
bool Back() {
    return In().GetKey("s") || In().GetKey("down");
}
float Horizontal() {
    return In().GetAxisRaw("Horizontal");
}
float Vertical() {
    return In().GetAxis("Vertical");
}
int Touches() {
    return In().TouchCount();
}
bool Ends(int state) {
    return state == StateCode::HitReaction || state == StateCode::Dead;
}
}  // namespace

void ZorviCtrlStartScreen::SetState(int code) {
    state = code;
    if (Animator* a = anim.Get()) a->SetInteger("state", code);
}

// All her travel: she stands on the pivot's rim, so turning it carries her along the circle.
void ZorviCtrlStartScreen::TurnPivot(float degrees) {
    Object* pivot = playerPivot.Get();
    if (!pivot) return;
    Vec3 e = pivot->EulerAngles();
    e.y += degrees;
    pivot->SetEulerAngles(e);
}

bool ZorviCtrlStartScreen::AutoRunOn() const {
    return Time::GameTime() > timeOkToAutoRun;
}

// ---------------------------------------------------------------------------------------------
// Start and the per-frame update

void ZorviCtrlStartScreen::Start() {
    Object& self = GetObject();
    charaControl = GetComponent<CharacterController>();
    anim = GetComponent<Animator>();
    playerPivot = self.Parent();
    firePoint = self.Find("FirePoint");
    cam1Pivot = self.Find("Cam1Pivot");
    kickArea = self.Find(kKickAreaPath);
    if (!kickArea) Log::Info("can't find KickArea");
    firePoint1 = CreateExtraFirePoint(firePoint.Get(), Vec3(0, 30, 0), Vec3(0.2f, 0, 0));
    firePoint2 = CreateExtraFirePoint(firePoint.Get(), Vec3(0, -30, 0), Vec3(-0.2f, 0, 0));
    // On the shared templates: flashes stay silent until the play scene's character turns them on.
    if (auto* move = bulletToSpawn ? bulletToSpawn->GetComponent<ProjectileMove>() : nullptr) {
        ProjectileMove::SetFlashSound(move->muzzleFlash, false);
        ProjectileMove::SetFlashSound(move->hitFlash, false);
    }
    if (!charaControl || !cam1Pivot || !playerPivot) {
        Log::Error("ZorviCtrlStartScreen on " + self.Path() +
                   " needs a CharacterController, a child \"Cam1Pivot\" and a parent pivot; "
                   "it stays still");
        SetEnabled(false);
        return;
    }
    SetCamChasePosi();
}

Object* ZorviCtrlStartScreen::CreateExtraFirePoint(Object* originalFirePoint, Vec3 rotaAmount,
                                                   Vec3 moveAmount) {
    if (!originalFirePoint) return nullptr;
    Object* copy = Instantiate(*originalFirePoint, &GetObject());
    copy->SetEulerAngles(copy->EulerAngles() + rotaAmount);
    copy->SetLocalPosition(copy->LocalPosition() + moveAmount);
    return copy;
}

void ZorviCtrlStartScreen::SetCamChasePosi() {
    runLocalPosition = cam1Pivot->LocalPosition();
    notRunLocalPosition = runLocalPosition + Vec3(0, 0, 0.8f);
}

void ZorviCtrlStartScreen::Update() {
    if (Time::TimeScale() == 0.0f) return;

    switch (state) {
        case StateCode::Jump:
        case StateCode::SmallKick:
        case StateCode::JumpKick:
        case StateCode::BigJumpKick:
            if (okToJumpMove) CharaJumpMove();
            break;
        case StateCode::ShootingPose:
            WinPose();
            break;
        case StateCode::HitReaction:
        case StateCode::Dead:
            break;
        default:
            // Sees the state the previous frame left, before the reset below.
            PrepareTimeForCharge(0.1f);
            SetState(StateCode::Idle);
            if (charaControl->IsGrounded()) {
                CharaRota();
                CharaWalk();
                CharaCharge();
                CharaMove();
                Jump();
                Attack1();
                Attack2();
                Attack3();
            }
            WinPose();
            break;
    }

    charaControl->SimpleMove(Vec3(0, -gravity, 0) * Time::DeltaTime());
    AutoRunCtrl();
    CamChase();
}

// The factors are per frame, not per second: the ramp and the drift are gentle at any rate.
void ZorviCtrlStartScreen::AutoRunCtrl() {
    if (In().AnyKey()) timeOkToAutoRun = Time::GameTime() + autoRunWaitTime;
    const float target = AutoRunOn() ? 1.0f : 0.0f;
    vertiSimu += (target - vertiSimu) * 0.08f;
    if (vertiSimu < 0.03f)
        vertiSimu = 0;
    else if (vertiSimu > 0.95f)
        vertiSimu = 1;
}

void ZorviCtrlStartScreen::CamChase() {
    const Vec3 to = state == StateCode::ChargingOrTurning ? runLocalPosition : notRunLocalPosition;
    cam1Pivot->SetLocalPosition(math::Lerp(cam1Pivot->LocalPosition(), to, 0.01f));
}

// ---------------------------------------------------------------------------------------------
// The generic flag sequences

Sequence ZorviCtrlStartScreen::InvincibleTime(float t) {
    invincible = true;
    co_await WaitForSeconds(t);
    invincible = false;
}

Sequence ZorviCtrlStartScreen::NotOkToMoveTime(float t) {
    notOkToMove = true;
    co_await WaitForSeconds(t);
    notOkToMove = false;
}

Sequence ZorviCtrlStartScreen::OkToJumpMoveTime(float t) {
    okToJumpMove = true;
    co_await WaitForSeconds(t);
    if (!Ends(state)) okToJumpMove = false;
}

// ---------------------------------------------------------------------------------------------
// Locomotion: every move is a turn of the pivot; left and right both charge along the circle.

void ZorviCtrlStartScreen::PrepareTimeForCharge(float t) {
    if (state == StateCode::ChargingOrTurning) return;
    if (Forward() || (Horizontal() != 0 && !Back())) StartSequence(NotOkToMoveTime(t));
}

void ZorviCtrlStartScreen::CharaRota() {
    const float h = Horizontal();
    if (h != 0) {
        SetState(StateCode::ChargingOrTurning);
        if (Back()) SetState(StateCode::WalkingBackwards);
    }
    const float rate = state == StateCode::ChargingOrTurning  ? runRotaSpeed
                       : state == StateCode::WalkingBackwards ? -walkRotaSpeed
                                                              : 0.0f;
    if (!notOkToMove) TurnPivot(std::abs(h) * rate * Time::DeltaTime());
}

void ZorviCtrlStartScreen::CharaWalk() {
    if (Horizontal() == 0 && Back()) SetState(StateCode::WalkingBackwards);
}

void ZorviCtrlStartScreen::CharaCharge() {
    if (Horizontal() == 0 && (Forward() || AutoRunOn())) SetState(StateCode::ChargingOrTurning);
}

void ZorviCtrlStartScreen::CharaMove() {
    if (notOkToMove || Horizontal() != 0) return;
    const float rate = state == StateCode::ChargingOrTurning  ? runRotaSpeed
                       : state == StateCode::WalkingBackwards ? walkRotaSpeed
                                                              : 0.0f;
    const float u = AutoRunOn() ? vertiSimu : Vertical();
    TurnPivot(rate * u * Time::DeltaTime());
}

void ZorviCtrlStartScreen::Jump() {
    if (!In().GetKeyDown("space")) return;
    state = StateCode::Jump;  // the field alone; the sequence's first step sets both
    StartSequence(JumpTime());
}

Sequence ZorviCtrlStartScreen::JumpTime() {
    SetState(StateCode::Jump);
    StartSequence(InvincibleTime(1.4f));
    StartSequence(OkToJumpMoveTime(1.0f));
    co_await WaitForSeconds(2.0f);
    if (!Ends(state)) SetState(StateCode::Idle);
}

void ZorviCtrlStartScreen::CharaJumpMove() {
    TurnPivot(2 * Vertical() * runRotaSpeed * Time::DeltaTime());
}

// ---------------------------------------------------------------------------------------------
// Kicks: the number of fingers picks one.

void ZorviCtrlStartScreen::Attack1() {
    if (Touches() == 2) StartSequence(Attack1Time());
}
void ZorviCtrlStartScreen::Attack2() {
    if (Touches() == 3) StartSequence(Attack2Time());
}
void ZorviCtrlStartScreen::Attack3() {
    if (Touches() == 4) StartSequence(Attack3Time());
}

// Her kicks against the player's: silent and without a lunge window; the jump kick does not
// grow the area, and the big jump kick keeps her safe for 1.8 s, not 1.9.
struct ZorviCtrlStartScreen::Kick {
    int code;
    const char* attackType;
    Vec3 enlargement;
    float invincibleFor;  // 0: none
    float duration;
};

Sequence ZorviCtrlStartScreen::KickTime(const Kick& kick) {
    SetState(kick.code);
    kick_area::Open(kickArea.Get(), kick.enlargement, kick.attackType);
    if (kick.invincibleFor > 0) StartSequence(InvincibleTime(kick.invincibleFor));
    co_await WaitForSeconds(kick.duration);
    // Taken off in every case, after a hit too.
    kick_area::Shrink(kickArea.Get(), kick.enlargement);
    if (Ends(state)) co_return;
    kick_area::Close(kickArea.Get());
    SetState(StateCode::Idle);
}

Sequence ZorviCtrlStartScreen::Attack1Time() {
    static const Kick small{StateCode::SmallKick, kicks::kSmallKick, Vec3(0), 0, 0.8f};
    return KickTime(small);
}

Sequence ZorviCtrlStartScreen::Attack2Time() {
    static const Kick jump{StateCode::JumpKick, kicks::kJumpKick, Vec3(0), 1.2f, 1.3f};
    return KickTime(jump);
}

Sequence ZorviCtrlStartScreen::Attack3Time() {
    static const Kick big{StateCode::BigJumpKick, kicks::kBigJumpKick, Vec3(0, 3, 8), 1.8f, 2.0f};
    return KickTime(big);
}

// ---------------------------------------------------------------------------------------------
// Shooting: one finger on the screen holds the pose. No sounds.

void ZorviCtrlStartScreen::WinPose() {
    if (Touches() == 1) {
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
        SpawnBullet0();
}

Sequence ZorviCtrlStartScreen::WinPoseTime() {
    SetState(StateCode::ShootingPose);
    winPoseFinish = false;
    StartSequence(SpawnBulletWaitTime());
    co_await WaitForSeconds(1.0f);
    if (Ends(state) || winPoseFinish) co_return;
    winPoseFinish = true;
    if (Touches() != 1) {
        okToShoot = false;
        SetState(StateCode::Idle);
    }
}

Sequence ZorviCtrlStartScreen::SpawnBulletWaitTime() {
    co_await WaitForSeconds(0.6f);
    if (!Ends(state) && !winPoseFinish) okToShoot = true;
}

void ZorviCtrlStartScreen::SpawnBullet0() {
    if (!bulletToSpawn || !firePoint) return;
    if (!shots::Gate(okToShoot, timeOkToFire, shots::RapidInterval(fireRate))) return;
    shots::SpawnLaser(*bulletToSpawn, *firePoint, kLaserSpeedFactor, kLaserReflects);
}

void ZorviCtrlStartScreen::SpawnBullet1() {
    if (!bulletToSpawn || !firePoint) return;
    if (!shots::Gate(okToShoot, timeOkToFire, shots::RapidInterval(fireRate))) return;
    shots::SpawnSpread(*bulletToSpawn, *firePoint, GetObject().GetEngine().random(),
                       shots::kSpreadSpeedFactor, shots::kSpreadDamageFactor);
}

// On the title screen the homing copies steer near a demo turret and last a second.
void ZorviCtrlStartScreen::SpawnBullet2() {
    if (!bulletToSpawn || !firePoint1 || !firePoint2) return;
    if (!shots::Gate(okToShoot, timeOkToFire, shots::HomingInterval(fireRate))) return;
    shots::SpawnHoming(*bulletToSpawn, *firePoint1, *firePoint2);
}

// ---------------------------------------------------------------------------------------------
// Damage: the reaction and the cancelled actions of the player's, without the health bar,
// the sound or a death.

void ZorviCtrlStartScreen::TakeDamage(float damagePower) {
    if (state == StateCode::Dead) return;
    life -= damagePower;
    okToShoot = false;
    kick_area::Close(kickArea.Get());
    winPoseFinish = true;
    if (!Ends(state)) StartSequence(TakeDamageTime());
}

Sequence ZorviCtrlStartScreen::TakeDamageTime() {
    SetState(StateCode::HitReaction);
    co_await WaitForSeconds(0.7f);
    if (state != StateCode::Dead) SetState(StateCode::Idle);
}

}  // namespace zorvi
