// What bullets and kicks need of what they hurt. Combat owns these two, and the characters and
// the enemies implement them, so combat knows nothing above it; the component on the touched
// object is found by type, with the object's tag saying which of the two to look for.
#pragma once

namespace zorvi {

/// A character a bullet can hurt: the play scene's and the title demo's.
class CharacterTarget {
public:
    virtual ~CharacterTarget() = default;
    virtual void TakeDamage(float damagePower) = 0;
    /// While true, bullets that touch her neither hurt her nor end.
    virtual bool IsInvincible() const = 0;
};

/// A turret or an armor plate: a hit that leaves its life at exactly 0 scores its points.
class EnemyTarget {
public:
    virtual ~EnemyTarget() = default;
    virtual void TakeDamage(float damagePower) = 0;
    virtual float Life() const = 0;
    virtual int Point() const = 0;
};

}  // namespace zorvi
