/*
 * Flies a bullet forward and decides by the touched object's tag what a contact does. Awake makes
 * the muzzle flash and sets the latest end of the bullet's life, and Update moves it. A contact is
 * either ignored, passed to Reflection or ended by HitExplode, and Reflection itself turns to
 * HitExplode when no bounces are left. HitExplode sets exploded, which OnCollisionBegin tests
 * first, so a bullet explodes at most once.
 */
#include "combat/ProjectileMove.h"

#include "combat/DamageTarget.h"
#include "combat/ScoreBar.h"
#include "game/Effects.h"
#include "game/Tags.h"
#include "platform/GameApi.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(ProjectileMove)
void ProjectileMove::Describe(TypeBuilder<ProjectileMove>& t) {
    t.Public(ZF(speed))
        .Public(ZF(muzzleFlash))
        .Public(ZF(hitFlash))
        .Public(ZF(damagePower))
        .Private(ZF(scoreBar))
        .Public(ZF(notHitPlayerBullet))
        .Public(ZF(reflectionN))
        .Public(ZF(reflectionIsEnabled))
        .Private(ZF(muzzle))
        .Private(ZF(exploded));
}

namespace {
// The score of a hit on a turret or a plate: its points when this hit left its life at exactly
// 0. A target already dying this frame scores nothing more.
void HitTarget(Object& other, float damagePower, const ObjectRef& scoreBar) {
    EnemyTarget* target = other.GetComponent<EnemyTarget>();
    if (!target) return;
    // Read before TakeDamage, which may itself request the destruction; read afterwards, the very
    // hit that ends the target could look like one on a target already dying.
    const bool wasAlive = !other.DestroyRequested();
    target->TakeDamage(damagePower);
    if (!wasAlive || target->Life() != 0.0f) return;
    if (ScoreBar* bar = scoreBar ? scoreBar->GetComponent<ScoreBar>() : nullptr)
        bar->SetScore(target->Point());
}
}  // namespace

void ProjectileMove::SetFlashSound(const TemplateRef& flash, bool enabled) {
    if (Object* o = flash.Get())
        if (AudioSource* sound = o->GetComponent<AudioSource>()) sound->SetEnabled(enabled);
}

void ProjectileMove::Awake() {
    Object& self = GetObject();
    // HitScript calls TurnOffMuzzleSound on a copy it has just made, so the flash has to exist by
    // then and cannot wait for the first Update.
    if (muzzleFlash) muzzle = Instantiate(*muzzleFlash, self.Position(), self.Rotation());
    scoreBar = FindWithTag(tags::kScoreBar);
    DestroyAfterClip(muzzle.Get());
    Destroy(&self, 10.0);
}

void ProjectileMove::TurnOffMuzzleSound() {
    if (Object* m = muzzle.Get())
        if (AudioSource* sound = m->GetComponent<AudioSource>()) sound->SetEnabled(false);
}

void ProjectileMove::Update() {
    Object& self = GetObject();
    self.Translate(self.Forward() * (speed * Time().DeltaTime()));
}

void ProjectileMove::OnCollisionBegin(const Collision& collision) {
    Object* other = collision.other.Get();
    if (!other || exploded) return;
    const Vec3 hitPos =
        collision.contacts.empty() ? GetObject().Position() : collision.contacts.front().point;
    const Vec3 hitNormal =
        collision.contacts.empty() ? Vec3(0, 1, 0) : collision.contacts.front().normal;
    const std::string& tag = other->Tag();
    const bool isEnemyBullet = GetObject().CompareTag(tags::kEnemyBullet);

    // Tested before the reflection cases, so touching the camera neither ends the bullet nor uses
    // up a bounce.
    if (tag == tags::kMainCamera) return;
    if (tag == tags::kPlayer) {
        if (reflectionIsEnabled) {
            // With reflectionN at 0 this makes it 1 and Reflection takes it back to 0, so the
            // bullet bounces off her even with no bounces left.
            ++reflectionN;  // a bounce off the character costs nothing
            Reflection(hitPos, hitNormal);
            return;
        }
        CharacterTarget* character = other->GetComponent<CharacterTarget>();
        // Returning without HitExplode leaves exploded false, so the bullet flies on and can still
        // hit something else.
        if (character && character->IsInvincible()) return;
        if (character) character->TakeDamage(damagePower);
        HitExplode(hitPos, hitNormal, true);
        return;
    }
    if (tag == tags::kPlayerStartScreen) {
        CharacterTarget* character = other->GetComponent<CharacterTarget>();
        if (character && character->IsInvincible()) return;
        if (character) character->TakeDamage(damagePower);
        HitExplode(hitPos, hitNormal, false);
        return;
    }
    if (tag == tags::kEnemy) {
        // An enemy's bullet explodes on a turret too, but deals no damage and scores nothing.
        if (!isEnemyBullet) HitTarget(*other, damagePower, scoreBar);
        HitExplode(hitPos, hitNormal, false);
        return;
    }
    if (tag == tags::kEnemyArmor) {
        if (!isEnemyBullet) HitTarget(*other, damagePower, scoreBar);
        HitExplode(hitPos, hitNormal, false);
        return;
    }
    // Placed after the character and enemy tags, so a reflecting bullet still explodes on turrets
    // and plates. It comes before the PlayerBullet test, so such a bullet bounces off those even
    // when notHitPlayerBullet is set.
    if (reflectionIsEnabled) {
        Reflection(hitPos, hitNormal);
        return;
    }
    if (tag == tags::kPlayerBullet && notHitPlayerBullet) return;
    HitExplode(hitPos, hitNormal, false);
}

void ProjectileMove::Reflection(Vec3 hitPos, Vec3 hitNormal) {
    // With reflectionN at 2, two contacts bounce and the third explodes.
    if (reflectionN <= 0) {
        HitExplode(hitPos, hitNormal, false);
        return;
    }
    Object& self = GetObject();
    const Vec3 direction = math::Reflect(self.Forward(), hitNormal);
    self.SetRotation(math::LookRotation(direction, Vec3(0, 1, 0)));
    self.SetPosition(hitPos);
    --reflectionN;
}

void ProjectileMove::HitExplode(Vec3 hitPos, Vec3 hitNormal, bool isLoudExplosion) {
    exploded = true;
    if (hitFlash) {
        Object* flash =
            Instantiate(*hitFlash, hitPos, math::FromToRotation(Vec3(0, 1, 0), hitNormal));
        // Only a hit on the play scene's character asks for the loud version; otherwise the flash
        // keeps the sound settings of its template.
        if (AudioSource* sound = isLoudExplosion ? flash->GetComponent<AudioSource>() : nullptr) {
            sound->spatialBlend = 0;
            sound->priority = 0;
            sound->volume = 0.5f;
            // Settings first, so a source that was off starts playing with them.
            sound->SetEnabled(true);
        }
        DestroyAfterClip(flash);
    }
    Destroy(&GetObject());
}

}  // namespace zorvi
