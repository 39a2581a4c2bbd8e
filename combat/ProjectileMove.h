// Every bullet of both sides: straight flight, a 10 s life, and what each touched tag does to it.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

class ProjectileMove : public Component {
    ZORVI_COMPONENT(ProjectileMove)
public:
    float speed = 0;
    TemplateRef muzzleFlash;
    TemplateRef hitFlash;
    float damagePower = 0;
    bool notHitPlayerBullet = false;
    int reflectionN = 0;
    bool reflectionIsEnabled = false;

    /// Silences this projectile's muzzle flash.
    void TurnOffMuzzleSound();

    /// Switches the sound of a flash template (and so of every flash made from it afterwards).
    static void SetFlashSound(const TemplateRef& flash, bool enabled);

protected:
    void Awake() override;
    void Update() override;
    void OnCollisionBegin(const Collision& collision) override;

private:
    void Reflection(Vec3 hitPos, Vec3 hitNormal);
    void HitExplode(Vec3 hitPos, Vec3 hitNormal, bool isLoudExplosion);

    ObjectRef scoreBar;
    ObjectRef muzzle;
    // A bullet that has exploded is gone at the end of the frame; later contacts of the same
    // frame must not hit (and score) a second time.
    bool exploded = false;
};

}  // namespace zorvi
