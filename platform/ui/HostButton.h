// A control that asks the host for something by name (Engine::AskHost), such as the game-over
// card's WATCH and SHARE: what they do lies outside the game, in the window or the page.
#pragma once

#include <string>

#include "platform/core/GameContext.h"

namespace zorvi {

/// On a button, whose onClick calls `Press`. Without a host that answers `action` (a headless
/// run) a press does nothing.
class HostButton : public Component {
    ZORVI_COMPONENT(HostButton)
public:
    std::string action;

    void Press();
};

}  // namespace zorvi
