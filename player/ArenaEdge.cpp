#include "player/ArenaEdge.h"

#include <algorithm>
#include <cmath>

namespace zorvi {

ZORVI_DEFINE_COMPONENT(ArenaEdge)

void ArenaEdge::Describe(TypeBuilder<ArenaEdge>& t) {
    t.Public(ZF(centre)).Public(ZF(radius)).Public(ZF(fallDepth));
}

void ArenaEdge::Update() {
    Object& self = GetObject();
    Vec3 p = self.Position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) p = centre;
    bool moved = false;
    const float limit = std::max(radius, 0.0f);
    const float dx = p.x - centre.x;
    const float dz = p.z - centre.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    if (distance > limit) {
        const float k = limit / distance;
        p.x = centre.x + dx * k;
        p.z = centre.z + dz * k;
        moved = true;
    }
    if (p.y < centre.y - fallDepth) {
        // Standing exactly on the ground top, her controller's next move finds the ground at
        // once and drops the fall speed it had built up.
        p.y = centre.y;
        moved = true;
    }
    if (moved) self.SetPosition(p);
}

}  // namespace zorvi
