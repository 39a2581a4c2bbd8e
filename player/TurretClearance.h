// A turret rises wherever the spawner drops it, also right where she stands; its body reaches the
// ground, so without this she would stand inside it, unable to walk out, with every shot at her
// ending on the turret instead.
#pragma once

#include <vector>

#include "platform/GameApi.h"

namespace zorvi {

/// Sits on the character: when she is caught inside a turret (its body, armour or extra gun),
/// puts her just outside it, straight away from its axis, on the spot, with nothing else changed.
/// Standing against a turret, as her controller leaves her, is not caught.
class TurretClearance : public Component {
    ZORVI_COMPONENT(TurretClearance)
public:
    /// How far her capsule must sink into a turret before she counts as caught.
    float tolerance = 0.05f;
    /// The gap she is left with outside it.
    float gap = 0.02f;

    /// A solid box of a turret seen from above (turrets only ever turn about the vertical): its
    /// centre and half extents along its own two ground axes, and its height range.
    struct Footprint {
        Vec2 centre;
        Vec2 axisX, axisZ;
        Vec2 half;
        float bottom, top;
    };

protected:
    void Update() override;

private:
    // Kept between frames, so that a tick allocates nothing once it has grown.
    std::vector<Footprint> boxes_;
};

}  // namespace zorvi
