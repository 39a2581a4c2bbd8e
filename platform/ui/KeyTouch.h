// Keys that press on-screen controls: for desktop players, a key (or four for a stick) puts a
// virtual finger on a user-interface object. It presses the control as a finger would, but it
// is no touch: the game's touch count and touch list never see it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace zorvi {

/// On a button: `keys` = ["j"]; the finger is down while the key is held.
/// On a joystick panel: `keys` = [up, left, down, right]; the finger goes down on the centre,
/// then moves `reach` pixels towards the held directions, and lifts when none is held.
class KeyTouch : public Component {
    ZORVI_COMPONENT(KeyTouch)
public:
    std::vector<std::string> keys;
    float reach = 100;

protected:
    void Update() override;
    void OnDisable() override;

private:
    int Finger() const;
    void Send(const InputEvent& event);

    bool down = false;
    bool moved = false;
    Vec2 lastPoint{0, 0};
};

void RegisterKeyTouchTypes(TypeRegistry& types);

}  // namespace zorvi
