// What a bullet needs of a character it can hurt, for characters that live outside player/
// (the title screen's demo character derives from it alongside Component).
#pragma once

namespace zorvi {

class CharacterTarget {
public:
    virtual ~CharacterTarget() = default;
    virtual void TakeDamage(float damagePower) = 0;
    virtual bool IsInvincible() const = 0;
};

}  // namespace zorvi
