/*
 * Runs a character's jump, kicks, shooting pose and hit reaction as timed sequences over the
 * fields a Body refers to. A sequence sets its state and flags, waits, then undoes them. Several
 * can be waiting at once, so end steps look at Stunned or winPoseFinish before they write, and a
 * hit or death keeps the last word. WinPose decides on each call whether a pose starts or ends,
 * then tries one shot; okToShoot and timeOkToFire decide whether it leaves.
 */
#include "player/CharacterMoves.h"

#include "combat/HitScript.h"
#include "player/KickArea.h"
#include "player/ShotPatterns.h"
#include "player/StateCode.h"

namespace zorvi::moves {

const Table kPlayer{
    .jumpFor = 1.9f,
    .jumpInvincibleFor = 1.4f,
    .jumpSteerFor = 1.0f,
    .smallKick = {StateCode::SmallKick, kicks::kSmallKick, "smallKickVoice", Vec3(0), 0, 0.4f, true,
                  0.8f},
    .jumpKick = {StateCode::JumpKick, kicks::kJumpKick, "jumpKickVoice", Vec3(0, 0, 8), 1.2f, 0.6f,
                 true, 1.3f},
    .bigJumpKick = {StateCode::BigJumpKick, kicks::kBigJumpKick, "bigJumpKickVoice", Vec3(0, 3, 8),
                    1.9f, 0, false, 2.0f},
    .laserSpeedFactor = 2.4f,
    .laserReflects = true,
    .poseSound = "beamAttackVoice",
    .hitSound = "damageVoice",
};

const Table kDemo{
    .jumpFor = 2.0f,
    .jumpInvincibleFor = 1.4f,
    .jumpSteerFor = 1.0f,
    .smallKick = {StateCode::SmallKick, kicks::kSmallKick, nullptr, Vec3(0), 0, 0, true, 0.8f},
    .jumpKick = {StateCode::JumpKick, kicks::kJumpKick, nullptr, Vec3(0), 1.2f, 0, true, 1.3f},
    .bigJumpKick = {StateCode::BigJumpKick, kicks::kBigJumpKick, nullptr, Vec3(0, 3, 8), 1.8f, 0,
                    true, 2.0f},
    .laserSpeedFactor = 2.5f,
    .laserReflects = false,
    .poseSound = nullptr,
    .hitSound = nullptr,
};

// Const, yet it changes the character: `state` is a reference to her own field. Without an
// animator the field alone is set.
void Body::SetState(int code) const {
    state = code;
    if (Animator* a = anim.Get()) a->SetInteger("state", code);
}

bool Body::Stunned() const {
    return state == StateCode::HitReaction || state == StateCode::Dead;
}

// Silent in three cases: no sound named, no registry pointer, or a registry reference that is
// empty.
void Body::Play(const char* sound) const {
    if (sound && audio && *audio) (*audio)->Play(sound);
}

Object* CreateExtraFirePoint(Object& character, Object* originalFirePoint, Vec3 rotaAmount,
                             Vec3 moveAmount) {
    if (!originalFirePoint) return nullptr;
    // A child of the character on the original's local transform, so it starts exactly on it.
    Object* copy = character.Game().Instantiate(*originalFirePoint, &character);
    // The turn is added to the world angles but the shift to the local position, so the shift
    // follows the parent's axes and not the turned copy's. From local (0, 1, 0.5) a shift of 0.2
    // gives (0.2, 1, 0.5).
    copy->SetEulerAngles(copy->EulerAngles() + rotaAmount);
    copy->SetLocalPosition(copy->LocalPosition() + moveAmount);
    return copy;
}

std::array<Object*, 2> ExtraFirePoints(Object& character, Object* firePoint) {
    return {CreateExtraFirePoint(character, firePoint, Vec3(0, 30, 0), Vec3(0.2f, 0, 0)),
            CreateExtraFirePoint(character, firePoint, Vec3(0, -30, 0), Vec3(-0.2f, 0, 0))};
}

// ---------------------------------------------------------------------------------------------
// The generic flag sequences

Sequence InvincibleTime(Body b, float t) {
    b.invincible = true;
    co_await WaitForSeconds(t);
    b.invincible = false;
}

Sequence NotOkToMoveTime(Body b, float t) {
    b.notOkToMove = true;
    co_await WaitForSeconds(t);
    b.notOkToMove = false;
}

Sequence OkToJumpMoveTime(Body b, float t) {
    b.okToJumpMove = true;
    co_await WaitForSeconds(t);
    if (!b.Stunned()) b.okToJumpMove = false;
}

// ---------------------------------------------------------------------------------------------
// The jump and the kicks

Sequence JumpTime(Body b, const Table& table) {
    // `table` is held by reference across the wait, so it must outlive the sequence, as the two
    // constants above do. With kPlayer steering ends at 1.0 s, invincibility at 1.4 s and the jump
    // at 1.9 s.
    b.SetState(StateCode::Jump);
    b.owner.StartSequence(InvincibleTime(b, table.jumpInvincibleFor));
    b.owner.StartSequence(OkToJumpMoveTime(b, table.jumpSteerFor));
    co_await WaitForSeconds(table.jumpFor);
    if (!b.Stunned()) b.SetState(StateCode::Idle);
}

Sequence KickTime(Body b, const Kick& kick) {
    b.SetState(kick.code);
    kick_area::Open(b.kickArea.Get(), kick.enlargement, kick.attackType);
    // Exactly one of the two Play calls runs; the flag only settles whether the sound comes before
    // or after the invincibility starts.
    if (kick.soundBeforeInvincible) b.Play(kick.sound);
    if (kick.invincibleFor > 0) b.owner.StartSequence(InvincibleTime(b, kick.invincibleFor));
    if (!kick.soundBeforeInvincible) b.Play(kick.sound);
    if (kick.lungeFor > 0) b.owner.StartSequence(OkToJumpMoveTime(b, kick.lungeFor));
    co_await WaitForSeconds(kick.duration);
    // Taken off in every case, also after a hit or death.
    kick_area::Shrink(b.kickArea.Get(), kick.enlargement);
    // Writing Idle past this point would cut a hit reaction short or undo a death.
    if (b.Stunned()) co_return;
    kick_area::Close(b.kickArea.Get());
    b.SetState(StateCode::Idle);
}

// Not a coroutine itself: it hands back KickTime's sequence, which keeps a reference to the row
// inside `table`.
Sequence Attack1Time(Body b, const Table& table) {
    return KickTime(b, table.smallKick);
}
Sequence Attack2Time(Body b, const Table& table) {
    return KickTime(b, table.jumpKick);
}
Sequence Attack3Time(Body b, const Table& table) {
    return KickTime(b, table.bigJumpKick);
}

// ---------------------------------------------------------------------------------------------
// Shooting

void WinPose(Body b, const Table& table) {
    // Held, a new pose starts only once the last is over and firing is off. Released after the
    // pose, firing stops here; released during it, neither branch acts and WinPoseTime does the
    // same at its end.
    if (b.shootHeld(b.owner)) {
        if (b.winPoseFinish && !b.okToShoot) b.owner.StartSequence(WinPoseTime(b, table));
    } else if (b.winPoseFinish && b.okToShoot) {
        b.okToShoot = false;
        b.SetState(StateCode::Idle);
    }
    if (b.shootType == "Homing")
        SpawnBullet2(b);
    else if (b.shootType == "Spread")
        SpawnBullet1(b);
    else
        SpawnBullet0(b, table);
}

Sequence WinPoseTime(Body b, const Table& table) {
    b.SetState(StateCode::ShootingPose);
    // Must be false before SpawnBulletWaitTime wakes, or that sequence would leave okToShoot off.
    // Shots open at 0.6 s and the pose ends at 1.0 s, so a brief press fires for about 0.4 s.
    b.winPoseFinish = false;
    b.owner.StartSequence(SpawnBulletWaitTime(b));
    b.Play(table.poseSound);
    co_await WaitForSeconds(kPoseFor);
    // winPoseFinish already true means CancelActions ended this pose during the wait, so the state
    // is no longer this sequence's to change.
    if (b.Stunned() || b.winPoseFinish) co_return;
    b.winPoseFinish = true;
    if (b.shootHeld(b.owner)) co_return;  // held: the pose goes on firing
    b.okToShoot = false;
    b.SetState(StateCode::Idle);
}

Sequence SpawnBulletWaitTime(Body b) {
    co_await WaitForSeconds(kShotsAfter);
    if (!b.Stunned() && !b.winPoseFinish) b.okToShoot = true;
}

void SpawnBullet0(Body b, const Table& table) {
    // Checked before Gate, which moves the timer on when it opens, so a missing template or fire
    // point does not use up the interval.
    if (!b.bulletToSpawn || !b.firePoint) return;
    if (!shots::Gate(b.owner.Time(), b.okToShoot, b.timeOkToFire, shots::RapidInterval(b.fireRate)))
        return;
    shots::SpawnLaser(*b.bulletToSpawn, *b.firePoint, table.laserSpeedFactor, table.laserReflects);
}

void SpawnBullet1(Body b) {
    if (!b.bulletToSpawn || !b.firePoint) return;
    if (!shots::Gate(b.owner.Time(), b.okToShoot, b.timeOkToFire, shots::RapidInterval(b.fireRate)))
        return;
    shots::SpawnSpread(*b.bulletToSpawn, *b.firePoint, b.owner.Game().Random(),
                       shots::kSpreadSpeedFactor, shots::kSpreadDamageFactor);
}

// On the title screen the homing copies steer near a demo turret and last a second.
void SpawnBullet2(Body b) {
    if (!b.bulletToSpawn || !b.firePoint1 || !b.firePoint2) return;
    // The same timer as the other patterns but a longer interval: at a fire rate of 2, 2.5 s
    // against 0.05 s.
    if (!shots::Gate(b.owner.Time(), b.okToShoot, b.timeOkToFire,
                     shots::HomingInterval(b.fireRate)))
        return;
    shots::SpawnHoming(*b.bulletToSpawn, *b.firePoint1, *b.firePoint2);
}

// ---------------------------------------------------------------------------------------------
// Damage

void CancelActions(Body b) {
    b.okToShoot = false;
    kick_area::Close(b.kickArea.Get());
    // Makes a waiting WinPoseTime stop at its check and a waiting SpawnBulletWaitTime keep firing
    // off. The kick's enlargement is left to KickTime, which takes it off when its wait ends.
    b.winPoseFinish = true;
}

void StartReaction(Body b, const Table& table) {
    if (!b.Stunned()) b.owner.StartSequence(TakeDamageTime(b, table));
}

Sequence TakeDamageTime(Body b, const Table& table) {
    b.SetState(StateCode::HitReaction);
    b.Play(table.hitSound);
    co_await WaitForSeconds(kHitReactionFor);
    // Death may come during the 0.7 s, and Dead must then stay.
    if (b.state != StateCode::Dead) b.SetState(StateCode::Idle);
}

}  // namespace zorvi::moves
