// Keys that press on-screen controls: for desktop players, a key (or four for a stick) puts a
// virtual finger on a user-interface object. It presses the control as a finger would, but it
// is no touch: the game's touch count and touch list never see it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace zorvi {

class UiSystem;

/// On a button: `keys` = ["j"]; the finger is down while the key is held.
/// On a joystick panel: `keys` = [up, left, down, right]; the finger goes down on the centre,
/// then moves `reach` pixels towards the held directions, and lifts when none is held.
///
/// A key works its own object only, and only while a finger would reach it there: shown, its
/// control taking fingers, nothing over its centre (a menu, a dimmed layer) and no list open.
/// A key that goes down while it cannot, or is held while its object gets covered, does
/// nothing more until it is let go. The user interface runs its step before any per-frame step
/// of the tick, so a menu that a key closes in that tick still covers what lay below it.
class KeyTouch : public Component {
    ZORVI_COMPONENT(KeyTouch)
public:
    std::vector<std::string> keys;
    float reach = 100;

    /// The id of its virtual finger.
    int Finger() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    void Step(UiSystem& ui);
    void Send(const InputEvent& event);

    bool down = false;
    bool moved = false;
    Vec2 lastPoint{0, 0};
    bool blocked = false;  // its keys went down where it could not reach
};

void RegisterKeyTouchTypes(TypeRegistry& types);

}  // namespace zorvi
