/*
 * Picks a target once in Start, then turns the bullet a little each frame towards a fixed point
 * near it; only the rotation is changed. turnSpeed is both the Slerp fraction and the clock, since
 * Update raises it until homing ends. The aim point is not refreshed, so a target that moves is
 * not followed.
 */
#include "combat/HomingProjectile.h"

#include <limits>

#include "game/Tags.h"
#include "platform/GameApi.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(HomingProjectile)
void HomingProjectile::Describe(TypeBuilder<HomingProjectile>& t) {
    t.Private(ZF(targetPos)).Private(ZF(turnSpeed)).Private(ZF(targetEnemy));
}

void HomingProjectile::Start() {
    Object& self = GetObject();
    Random& random = self.Game().Random();
    // On the title screen the demo turrets are the targets and the bullet is short-lived.
    if (Object* demo = FindWithTag(tags::kEnemyStartScreen)) {
        Destroy(&self, 1.0);
        targetEnemy = demo;
        const float a = random.Range(-1.0f, 1.0f);
        const float b = random.Range(-30.0f, 30.0f);
        const float c = random.Range(-1.0f, 1.0f);
        targetPos = demo->Position() + Vec3(a, b, c);
        return;
    }

    targetPos = self.Position();
    // Update adds 0.075 per second, so the climb from 0.095 to 0.17 takes about one second of game
    // time.
    turnSpeed = 0.095f;
    const Camera* camera = Camera::Main(Game());
    if (!camera) return;  // nothing can be in view
    Object* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (Object* enemy : self.Game().FindAllWithTag(tags::kEnemy)) {
        const Vec3 view = camera->WorldToViewportPoint(enemy->Position());
        // Only the horizontal extent of the view counts; behind the camera never does.
        if (!(view.x >= 0 && view.x <= 1 && view.z > 0)) continue;
        const float distance = glm::length(enemy->Position() - self.Position());
        if (distance < best) {
            best = distance;
            nearest = enemy;
        }
    }
    // With no enemy in view targetEnemy stays unset, and Update then leaves the heading alone.
    if (!nearest) return;
    targetEnemy = nearest;
    const float a = random.Range(-1.0f, 1.0f);
    const float b = random.Range(-0.5f, 2.0f);
    const float c = random.Range(-1.0f, 1.0f);
    targetPos = nearest->Position() + Vec3(a, b, c);
}

void HomingProjectile::Update() {
    Object* target = targetEnemy.Get();
    if (!target || target->DestroyRequested()) return;
    // For example 0.1695 rises to 0.1707 in a 0.016 s frame; the next frame draws at least 0.18
    // for the last turn, and the one after that returns early.
    if (turnSpeed < 0.17f) {
        turnSpeed += Time().DeltaTime() * 0.075f;
    } else if (turnSpeed >= 0.18f) {
        return;  // homing is over
    } else {
        // One last, stronger turn.
        turnSpeed = Game().Random().Range(0.18f, 0.35f);
    }
    Object& self = GetObject();
    const Quat toTarget = math::LookRotation(targetPos - self.Position(), Vec3(0, 1, 0));
    self.SetRotation(math::Slerp(self.Rotation(), toTarget, turnSpeed));
}

}  // namespace zorvi
