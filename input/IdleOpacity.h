// How the on-screen buttons look while nobody presses them: see-through, so the field behind
// them (a turret on the horizon) stays in sight.
#pragma once

#include <vector>

#include "platform/GameApi.h"

namespace zorvi {

/// Draws each of `controls` (its disc and its labels) at `idleOpacity` while no finger or key
/// holds it, and fully opaque while one does. Only what is drawn changes.
class IdleOpacity : public Component {
    ZORVI_COMPONENT(IdleOpacity)
public:
    static constexpr float kDefault = 0.5f;
    /// 0 (invisible) to 1 (opaque); what a setting would write.
    float idleOpacity = kDefault;
    std::vector<ObjectRef> controls;

protected:
    void Start() override { Update(); }
    void Update() override;
};

}  // namespace zorvi
