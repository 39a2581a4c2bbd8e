/*
 * Turns the object each frame part of the way towards targetRotation, the share growing with frame
 * time and slerpSpeed; its position is untouched.
 */
#include "combat/ProjectileGravity.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(ProjectileGravity)
void ProjectileGravity::Describe(TypeBuilder<ProjectileGravity>& t) {
    t.Public(ZF(slerpSpeed)).Private(ZF(targetRotation));
}

void ProjectileGravity::Update() {
    Object& self = GetObject();
    // Slerp clamps the fraction to [0, 1].
    self.SetRotation(math::Slerp(self.Rotation(), targetRotation, Time().DeltaTime() * slerpSpeed));
}

}  // namespace zorvi
