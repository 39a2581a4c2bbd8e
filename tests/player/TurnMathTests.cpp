// The shorter way round, ties included.
#include <gtest/gtest.h>

#include "player/TurnMath.h"

using namespace zorvi;

TEST(ShortestTurn, TakesTheShorterWayAndTheSecondChoiceOnATie) {
    struct Case {
        float target, current;
        int direction;
        float amount;
    };
    const Case cases[] = {
        {90, 0, 1, 90},     // target above, nearer upwards
        {350, 10, -1, 20},  // target above, nearer the other way round through 0
        {10, 350, 1, 20},   // target below, nearer upwards through 360
        {0, 90, -1, 90},    // target below, nearer downwards
        {180, 0, -1, 180},  // tie with the target above: -1
        {0, 180, 1, 180},   // tie with the target below: +1
        {45, 45, -1, 0},    // already there
        {359.5f, 0, -1, 0.5f},
    };
    for (const Case& c : cases) {
        const Turn t = ShortestTurn(c.target, c.current);
        EXPECT_EQ(t.direction, c.direction) << c.target << " from " << c.current;
        EXPECT_NEAR(t.amount, c.amount, 1e-4f) << c.target << " from " << c.current;
    }
}
