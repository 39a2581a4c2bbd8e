// The codes a character keeps in `state` and hands to its animator's "state" parameter, which
// picks the animation. The title screen's demo character uses the same codes.
#pragma once

namespace zorvi {

struct StateCode {
    // Plain ints: the field, the animator parameter and the dumps all hold the number.
    enum : int {
        Idle = 0,
        WalkingBackwards = 1,
        ChargingOrTurning = 2,
        Jump = 3,
        SmallKick = 11,
        JumpKick = 12,
        BigJumpKick = 13,
        ShootingPose = 14,
        HitReaction = 21,
        Dead = 22,
    };
};

}  // namespace zorvi
