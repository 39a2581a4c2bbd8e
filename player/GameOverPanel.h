// The game-over panel's own way back into the fight: a tap reloads the play scene.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"

namespace zorvi {

class GameOverPanel : public Component {
    ZORVI_COMPONENT(GameOverPanel)
public:
    /// Bound to the panel's click in the scene data.
    void Retry();
};

}  // namespace zorvi
