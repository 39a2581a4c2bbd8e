/*
 * Carries the title character round a circle by turning her parent pivot, driven by keys, touches
 * or an idle timer. Each Update branches on state: ordinary states are reset to Idle and rebuilt
 * from input by steps that run in a fixed order, while jumps, kicks and hit reactions keep theirs.
 * Gravity, the auto-run ramp and the camera follow in either case. Timed actions run as sequences
 * of the shared moves, which reach her fields through Moves().
 */
#include "demo/ZorviCtrlStartScreen.h"

#include <cmath>

#include "combat/ProjectileMove.h"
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
// Her own keys and fingers, as her engine read them this tick.
const Input& In(const Component& c) {
    return c.Game().Input();
}
bool Forward(const Component& c) {
    return In(c).GetKey("w") || In(c).GetKey("up");
}
bool Back(const Component& c) {
    return In(c).GetKey("s") || In(c).GetKey("down");
}
// The raw axis, because callers compare it with exactly 0 to choose between sideways and straight
// travel; Vertical serves as a multiplier instead.
float Horizontal(const Component& c) {
    return In(c).GetAxisRaw("Horizontal");
}
float Vertical(const Component& c) {
    return In(c).GetAxis("Vertical");
}
int Touches(const Component& c) {
    return In(c).TouchCount();
}
}  // namespace

// She plays no sounds; one finger on the screen is her shoot button.
moves::Body ZorviCtrlStartScreen::Moves() {
    // Built afresh for each call. The steps rely on SetState on this temporary changing her own
    // state field: CharaRota reads state straight after.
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
            .audio = nullptr,
            .shootHeld = [](const Component& c) { return Touches(c) == 1; }};
}

// All her travel: she stands on the pivot's rim, so turning it carries her along the circle.
void ZorviCtrlStartScreen::TurnPivot(float degrees) {
    Object* pivot = playerPivot.Get();
    if (!pivot) return;
    Vec3 e = pivot->EulerAngles();
    e.y += degrees;
    pivot->SetEulerAngles(e);
}

// The deadline starts at 0, so she runs by herself from the outset. With a wait of 5, a key at 10
// s holds auto run off until game time passes 15.
bool ZorviCtrlStartScreen::AutoRunOn() const {
    return Time().GameTime() > timeOkToAutoRun;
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
    kickArea = self.Find(moves::kKickAreaPath);
    if (!kickArea) Game().Log().Info("can't find KickArea");
    const auto extra = moves::ExtraFirePoints(self, firePoint.Get());
    firePoint1 = extra[0];
    firePoint2 = extra[1];
    // On the shared templates: flashes stay silent until the play scene's character turns them on.
    if (auto* move = bulletToSpawn ? bulletToSpawn->GetComponent<ProjectileMove>() : nullptr) {
        ProjectileMove::SetFlashSound(move->muzzleFlash, false);
        ProjectileMove::SetFlashSound(move->hitFlash, false);
    }
    // Update and CamChase use the controller and the camera pivot unchecked, so a missing one has
    // to disable her here. A missing kick area is only logged.
    if (!charaControl || !cam1Pivot || !playerPivot) {
        Game().Log().Error(
            "ZorviCtrlStartScreen on " + self.Path() +
            " needs a CharacterController, a child \"Cam1Pivot\" and a parent pivot; "
            "it stays still");
        SetEnabled(false);
        return;
    }
    SetCamChasePosi();
}

// The place the camera pivot has in the scene is the running one; the other lies 0.8 further along
// local z, so -2 becomes -1.2. Start calls this after its check because cam1Pivot is used
// directly.
void ZorviCtrlStartScreen::SetCamChasePosi() {
    runLocalPosition = cam1Pivot->LocalPosition();
    notRunLocalPosition = runLocalPosition + Vec3(0, 0, 0.8f);
}

void ZorviCtrlStartScreen::Update() {
    // AutoRunCtrl and CamChase ignore frame time, so without this return they would keep moving
    // while time stands still.
    if (Time().TimeScale() == 0.0f) return;

    switch (state) {
        case StateCode::Jump:
        case StateCode::SmallKick:
        case StateCode::JumpKick:
        case StateCode::BigJumpKick:
            // These states skip the reset to Idle below, so they last until something else changes
            // them. Travel is allowed only while okToJumpMove is set.
            if (okToJumpMove) CharaJumpMove();
            break;
        case StateCode::ShootingPose:
            moves::WinPose(Moves(), moves::kDemo);
            break;
        case StateCode::HitReaction:
        case StateCode::Dead:
            break;
        default:
            // Sees the state the previous frame left, before the reset below.
            PrepareTimeForCharge(moves::kChargeHoldFor);
            // Reset each frame so that releasing the keys leaves her Idle. The order below
            // matters: CharaRota, CharaWalk and CharaCharge choose the state, then CharaMove reads
            // it to pick a speed.
            Moves().SetState(StateCode::Idle);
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
            moves::WinPose(Moves(), moves::kDemo);
            break;
    }

    charaControl->SimpleMove(Vec3(0, -gravity, 0) * Time().DeltaTime());
    AutoRunCtrl();
    CamChase();
}

// The factors are per frame, not per second: the ramp and the drift are gentle at any rate.
void ZorviCtrlStartScreen::AutoRunCtrl() {
    if (In(*this).AnyKey()) timeOkToAutoRun = Time().GameTime() + autoRunWaitTime;
    const float target = AutoRunOn() ? 1.0f : 0.0f;
    // Covers 8% of the remaining way each frame: 0, 0.08, 0.1536 and so on. The snap limits must
    // stay below 0.08 and above 0.92, the first steps up and down, or the ramp would be thrown
    // back to its start every frame.
    vertiSimu += (target - vertiSimu) * 0.08f;
    if (vertiSimu < 0.03f)
        vertiSimu = 0;
    else if (vertiSimu > 0.95f)
        vertiSimu = 1;
}

void ZorviCtrlStartScreen::CamChase() {
    const Vec3 to = state == StateCode::ChargingOrTurning ? runLocalPosition : notRunLocalPosition;
    // Goes 1% of the remaining way from wherever the pivot is now, so a change of state midway
    // causes no jump. A gap of 0.8 closes by 0.008 in the first frame.
    cam1Pivot->SetLocalPosition(math::Lerp(cam1Pivot->LocalPosition(), to, 0.01f));
}

// ---------------------------------------------------------------------------------------------
// Locomotion: every move is a turn of the pivot; left and right both charge along the circle.

void ZorviCtrlStartScreen::PrepareTimeForCharge(float t) {
    // A charge already under way must not start the sequence again every frame. Sideways with back
    // held is left out because CharaRota makes that a backward walk; auto run is not tested, so it
    // charges without this sequence.
    if (state == StateCode::ChargingOrTurning) return;
    if (Forward(*this) || (Horizontal(*this) != 0 && !Back(*this)))
        StartSequence(moves::NotOkToMoveTime(Moves(), t));
}

void ZorviCtrlStartScreen::CharaRota() {
    const float h = Horizontal(*this);
    if (h != 0) {
        Moves().SetState(StateCode::ChargingOrTurning);
        if (Back(*this)) Moves().SetState(StateCode::WalkingBackwards);
    }
    // The backward rate is negated here because abs(h) drops the sign. With h = -1, walkRotaSpeed
    // 30 and a 0.02 s frame, the pivot turns by -0.6 degrees.
    const float rate = state == StateCode::ChargingOrTurning  ? runRotaSpeed
                       : state == StateCode::WalkingBackwards ? -walkRotaSpeed
                                                              : 0.0f;
    if (!notOkToMove) TurnPivot(std::abs(h) * rate * Time().DeltaTime());
}

void ZorviCtrlStartScreen::CharaWalk() {
    if (Horizontal(*this) == 0 && Back(*this)) Moves().SetState(StateCode::WalkingBackwards);
}

// Runs after CharaWalk, so charging wins when forward and back are both held.
void ZorviCtrlStartScreen::CharaCharge() {
    if (Horizontal(*this) == 0 && (Forward(*this) || AutoRunOn()))
        Moves().SetState(StateCode::ChargingOrTurning);
}

void ZorviCtrlStartScreen::CharaMove() {
    // CharaRota has already turned the pivot for sideways input; going on would add a second turn
    // in the same frame.
    if (notOkToMove || Horizontal(*this) != 0) return;
    const float rate = state == StateCode::ChargingOrTurning  ? runRotaSpeed
                       : state == StateCode::WalkingBackwards ? walkRotaSpeed
                                                              : 0.0f;
    // With auto run on, CharaCharge has already set the charging state, so the ramp always
    // multiplies runRotaSpeed. At 40 degrees per second, a ramp of 0.08 and a 0.02 s frame give
    // 0.064 degrees.
    const float u = AutoRunOn() ? vertiSimu : Vertical(*this);
    TurnPivot(rate * u * Time().DeltaTime());
}

void ZorviCtrlStartScreen::Jump() {
    if (!In(*this).GetKeyDown("space")) return;
    state = StateCode::Jump;  // the field alone; the sequence's first step sets both
    StartSequence(moves::JumpTime(Moves(), moves::kDemo));
}

// Twice the running speed, but from the vertical axis alone: the auto-run ramp has no part in it,
// so a jump without that input does not travel.
void ZorviCtrlStartScreen::CharaJumpMove() {
    TurnPivot(2 * Vertical(*this) * runRotaSpeed * Time().DeltaTime());
}

// ---------------------------------------------------------------------------------------------
// Kicks: the number of fingers picks one.

void ZorviCtrlStartScreen::Attack1() {
    // The three kicks test for exact counts, so one frame starts at most one of them.
    if (Touches(*this) == 2) StartSequence(moves::Attack1Time(Moves(), moves::kDemo));
}
void ZorviCtrlStartScreen::Attack2() {
    if (Touches(*this) == 3) StartSequence(moves::Attack2Time(Moves(), moves::kDemo));
}
void ZorviCtrlStartScreen::Attack3() {
    if (Touches(*this) == 4) StartSequence(moves::Attack3Time(Moves(), moves::kDemo));
}

// ---------------------------------------------------------------------------------------------
// Damage: the reaction and the cancelled actions of the player's, without the health bar,
// the sound or a death.

void ZorviCtrlStartScreen::TakeDamage(float damagePower) {
    if (state == StateCode::Dead) return;
    life -= damagePower;
    // Cancelling comes first so that it cannot touch the reaction started next. The invincible
    // flag is not consulted here; callers can ask IsInvincible.
    moves::CancelActions(Moves());
    moves::StartReaction(Moves(), moves::kDemo);
}

}  // namespace zorvi
