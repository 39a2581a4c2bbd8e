/*
 * Turns the contacts of a kick into a flash, damage, points and, for some kicks, a burst of
 * bullets. OnCollisionBegin filters by tag and shows the flash, then lets Kick deal the damage.
 * Score and SpawnBullet follow only when Kick reports that this contact left the life at 0.
 * attackType is read at the moment of contact and sets the size and strength of the burst.
 */
#include "combat/HitScript.h"

#include "combat/DamageTarget.h"
#include "combat/ProjectileGravity.h"
#include "combat/ProjectileMove.h"
#include "combat/ScoreBar.h"
#include "game/Effects.h"
#include "game/Tags.h"
#include "platform/GameApi.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(HitScript)
void HitScript::Describe(TypeBuilder<HitScript>& t) {
    t.Public(ZF(hitFlash))
        .Public(ZF(damagePower))
        .Public(ZF(attackType))
        .Public(ZF(bulletToSpawn))
        .Private(ZF(scoreBar));
}

namespace {
struct Fountain {
    int bullets;
    float damageFactor;
    float speedFactor;
};

// A name without a fountain, such as the small kick's or an empty one, gets 0 bullets, on which
// SpawnBullet returns early.
Fountain FountainOf(const std::string& attackType) {
    if (attackType == kicks::kBigJumpKick) return {20, 3, 1.3f};
    if (attackType == kicks::kJumpKick) return {10, 2, 1};
    return {0, 1, 1};
}

// Deals the kick to a turret or a plate on `object`; true when this contact left its life at
// exactly 0. One already dying this frame takes nothing more and scores nothing more.
bool Kick(Object& object, EnemyTarget& target, float damagePower) {
    if (object.DestroyRequested()) return false;
    target.TakeDamage(damagePower);
    return target.Life() == 0.0f;
}
}  // namespace

void HitScript::Start() {
    scoreBar = FindWithTag(tags::kScoreBar);
}

void HitScript::OnCollisionBegin(const Collision& collision) {
    Object* other = collision.other.Get();
    if (!other) return;
    const bool isEnemy = other->CompareTag(tags::kEnemy);
    if (!isEnemy && !other->CompareTag(tags::kEnemyArmor)) return;

    // A contact may arrive without points; the kick area's own position and a straight-up normal
    // then take their place.
    const Vec3 point =
        collision.contacts.empty() ? GetObject().Position() : collision.contacts.front().point;
    const Vec3 normal =
        collision.contacts.empty() ? Vec3(0, 1, 0) : collision.contacts.front().normal;
    if (hitFlash)
        DestroyAfterClip(
            Instantiate(*hitFlash, point, math::FromToRotation(Vec3(0, 1, 0), normal)));

    ScoreBar* bar = scoreBar ? scoreBar->GetComponent<ScoreBar>() : nullptr;
    // A turret or a plate; only a turret bursts into a fountain.
    EnemyTarget* target = other->GetComponent<EnemyTarget>();
    if (!target || !Kick(*other, *target, damagePower)) return;
    if (bar) bar->SetScore(target->Point());
    if (isEnemy && (attackType == kicks::kBigJumpKick || attackType == kicks::kJumpKick))
        SpawnBullet(*other);
}

void HitScript::SpawnBullet(Object& target) {
    const Fountain fountain = FountainOf(attackType);
    if (fountain.bullets == 0 || !bulletToSpawn) return;
    Random& random = Game().Random();
    const Vec3 base = target.EulerAngles() + Vec3(-20, 0, 0);  // tilted upwards
    for (int i = 0; i < fountain.bullets; ++i) {
        const float a = random.Range(-1.0f, 1.0f);
        const float b = random.Range(-0.2f, 0.2f);
        const float c = random.Range(-0.2f, 0.2f);
        // Whole degrees with the upper bound left out: -20 to 29, which with the -20 in base gives
        // a pitch from -40 to 9 degrees relative to the target's own.
        const int p = random.Range(-20, 30);
        const int y = random.Range(-180, 180);
        Object* bullet = Instantiate(*bulletToSpawn, target.Position() + Vec3(a, b, c),
                                     math::Euler(base + Vec3(float(p), float(y), 0)));
        if (auto* gravity = bullet->GetComponent<ProjectileGravity>()) gravity->SetEnabled(true);
        if (auto* move = bullet->GetComponent<ProjectileMove>()) {
            // Without this flag a copy that does not reflect would explode on touching an object
            // tagged PlayerBullet.
            move->notHitPlayerBullet = true;
            // The factors multiply the values copied from the template: a damage of 5 becomes 15
            // for a big jump kick and 10 for a jump kick.
            move->damagePower *= fountain.damageFactor;
            move->speed *= fountain.speedFactor;
            move->TurnOffMuzzleSound();
        }
    }
}

}  // namespace zorvi
