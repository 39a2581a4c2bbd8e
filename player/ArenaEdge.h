// The edge of the play area: a ring that the character cannot cross, and a way back to the
// ground should she ever end up under it. It has no collider, so shots never meet it.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

/// Sits on the character after its controller, so that it corrects each frame's moves before
/// the next physics step.
class ArenaEdge : public Component {
    ZORVI_COMPONENT(ArenaEdge)
public:
    /// The ring's centre on the ground; its height is the ground's top.
    Vec3 centre{0, 0, 0};
    /// The furthest her position goes from the centre (the ring's inner side less her radius).
    float radius = 33.5f;
    /// How far under the ground counts as fallen through it.
    float fallDepth = 0.5f;

protected:
    void Update() override;
};

}  // namespace zorvi
