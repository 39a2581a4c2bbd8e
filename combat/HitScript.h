// The kick area on the character's right foot: each contact with a turret or an armor plate
// flashes and deals the kick's damage; a jump kick or big jump kick that destroys a turret
// bursts it into a fountain of bullets.
#pragma once

#include <string>

#include "platform/GameApi.h"

namespace zorvi {

/// The kicks' names, as the character writes them into `attackType`.
namespace kicks {
inline constexpr const char* kSmallKick = "SmallKick";
inline constexpr const char* kJumpKick = "JumpKick";
inline constexpr const char* kBigJumpKick = "BigJumpKick";
}  // namespace kicks

class HitScript : public Component {
    ZORVI_COMPONENT(HitScript)
public:
    TemplateRef hitFlash;
    float damagePower = 0;
    /// The kick under way; empty when none is.
    std::string attackType;
    TemplateRef bulletToSpawn;

protected:
    void Start() override;
    void OnCollisionBegin(const Collision& collision) override;

private:
    void SpawnBullet(Object& target);

    ObjectRef scoreBar;
};

}  // namespace zorvi
