// The moves both characters make, the play scene's and the title demo's: the flag sequences, the
// jump's and the kicks' timelines, the shooting pose and its shot patterns, the hit reaction.
// They run over the character's own fields (a Body) and take their numbers from the character's
// Table, so each character keeps only what reads its own input and what the other lacks.
#pragma once

#include <array>

#include "audio/AudioManager.h"
#include "platform/GameApi.h"

namespace zorvi::moves {

/// One kick's timeline.
struct Kick {
    int code;
    const char* attackType;
    const char* sound;  // null: silent
    Vec3 enlargement;   // added to the kick area's local scale while it lasts
    float invincibleFor;
    float lungeFor;  // the jump-move window; 0: none
    bool soundBeforeInvincible;
    float duration;
};

/// The numbers in which the two characters differ.
struct Table {
    float jumpFor;
    float jumpInvincibleFor;
    float jumpSteerFor;
    Kick smallKick, jumpKick, bigJumpKick;
    /// The laser's copies: `speed` times this, and bouncing switched on or left as the template has
    /// it.
    float laserSpeedFactor;
    bool laserReflects;
    const char* poseSound;  // null: silent
    const char* hitSound;   // null: silent
};

/// The play scene's character.
extern const Table kPlayer;
/// The title demo's: a 2 s jump, silent kicks without lunge windows, a jump kick that does not
/// grow the kick area, 1.8 s of safety in the big jump kick, and a faster laser that leaves the
/// template's bouncing as it is.
extern const Table kDemo;

/// Where both characters carry the kick area, below their own object.
inline constexpr const char* kKickAreaPath =
    "BindJoints/PelvisRoot/Hips/Leg_R/Knee_R/Foot_R/KickArea";

/// The two characters alike: the hit reaction, the pose's first second and its wind-up, the hold
/// before a charge.
inline constexpr double kHitReactionFor = 0.7;
inline constexpr double kPoseFor = 1.0;
inline constexpr double kShotsAfter = 0.6;
inline constexpr float kChargeHoldFor = 0.1f;

/// The fields of one character that the shared moves read and write. It refers to them in place,
/// so the sequences that hold one see the character as it is when they resume; they are the
/// character's own sequences and end with her.
struct Body {
    Component& owner;
    int& state;
    Ref<Animator>& anim;
    ObjectRef& kickArea;
    bool& invincible;
    bool& okToJumpMove;
    bool& notOkToMove;
    bool& okToShoot;
    bool& winPoseFinish;
    float& timeOkToFire;
    const float& fireRate;
    const std::string& shootType;
    const TemplateRef& bulletToSpawn;
    const ObjectRef& firePoint;
    const ObjectRef& firePoint1;
    const ObjectRef& firePoint2;
    /// The sound registry; null for a character that plays no sounds.
    const Ref<AudioManager>* audio;
    /// Whether the character's shoot input is held (her button, or one finger on the screen).
    bool (*shootHeld)(const Component& owner);

    /// The field and the animator's "state" parameter, always together.
    void SetState(int code) const;
    /// In a hit reaction or dead: the end steps of other sequences then leave the state alone.
    bool Stunned() const;
    void Play(const char* sound) const;
};

/// A copy of `originalFirePoint` under the character, turned by `rotaAmount` (Euler degrees, in
/// the world) and moved by `moveAmount` (in her own axes).
Object* CreateExtraFirePoint(Object& character, Object* originalFirePoint, Vec3 rotaAmount,
                             Vec3 moveAmount);
/// The homing pattern's two fire points: turned 30 degrees and moved 0.2 to her right, and the
/// same to her left. None without a fire point.
std::array<Object*, 2> ExtraFirePoints(Object& character, Object* firePoint);

// The generic flag sequences.
Sequence InvincibleTime(Body b, float t);
Sequence NotOkToMoveTime(Body b, float t);
/// The window closes at its end unless a hit reaction or death holds the character.
Sequence OkToJumpMoveTime(Body b, float t);

/// The jump's timeline; the character's own Jump sets the state field alone and starts it.
Sequence JumpTime(Body b, const Table& table);

// The kicks.
Sequence KickTime(Body b, const Kick& kick);
Sequence Attack1Time(Body b, const Table& table);
Sequence Attack2Time(Body b, const Table& table);
Sequence Attack3Time(Body b, const Table& table);

// Shooting: the pose starts while the shoot input is held and the last pose is over.
void WinPose(Body b, const Table& table);
Sequence WinPoseTime(Body b, const Table& table);
Sequence SpawnBulletWaitTime(Body b);
void SpawnBullet0(Body b, const Table& table);  // "Laser", and any name it does not know
void SpawnBullet1(Body b);                      // "Spread"
void SpawnBullet2(Body b);                      // "Homing"

// Damage.
/// What every hit and a death do first: no more shots, no kick under way, the pose over.
void CancelActions(Body b);
/// After a hit: the reaction starts unless one is running or she is dead.
void StartReaction(Body b, const Table& table);
Sequence TakeDamageTime(Body b, const Table& table);

}  // namespace zorvi::moves
