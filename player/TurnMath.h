// Arithmetic of the character's turns, kept free of the engine so it can be checked by table.
#pragma once

namespace zorvi {

/// A turn about the vertical axis: +1 turns the yaw up (to the right), -1 down.
struct Turn {
    int direction = -1;
    float amount = 0;
};

/// The shorter way from yaw `current` to yaw `target`, both in [0, 360). When both ways are
/// equal the second choice wins: -1 when the target is above, +1 when it is below.
Turn ShortestTurn(float target, float current);

}  // namespace zorvi
