/*
 * Compares the direct turn with the one through 0 and returns the shorter.
 */
#include "player/TurnMath.h"

#include <cmath>

namespace zorvi {

Turn ShortestTurn(float target, float current) {
    const float d = target - current;
    Turn turn;
    if (d > 0) {
        // Target 350, current 10: 340 up or 20 down, giving {-1, 20}.
        const float other = 360 - target + current;
        turn = d < other ? Turn{1, d} : Turn{-1, other};
    } else {
        const float back = current - target;
        const float other = target + 360 - current;
        turn = back < other ? Turn{-1, back} : Turn{1, other};
    }
    turn.amount = std::abs(turn.amount);
    return turn;
}

}  // namespace zorvi
