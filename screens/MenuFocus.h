// Menus for keyboard and gamepad players: arrows (or WASD, the D-pad, a stick) move a focus
// frame between the shown controls, Enter or Space (the pad's A) presses (a drop-down opens its
// list), left and right move a slider or a drop-down, and the back keys (the pad's B) go back
// one level: they close an open list, or else press the shown "Back" button. While a list is
// open the keys work it alone: the arrows pick, Enter closes it. The first key after a finger
// (or with nothing focused) only shows where the focus is.
#pragma once

#include <string>
#include <vector>

#include "platform/GameApi.h"

namespace zorvi {

class MenuFocus : public Component {
    ZORVI_COMPONENT(MenuFocus)
public:
    /// The panels whose shown controls take the focus.
    std::vector<ObjectRef> roots;
    /// A highlight laid over the focused control; hidden while nothing has the focus.
    ObjectRef frame;
    std::vector<std::string> backKeys{"escape", "backspace"};

protected:
    void Update() override;

private:
    std::vector<Selectable*> Controls() const;
    void Move(const std::vector<Selectable*>& controls, Vec2 direction);
    void Press(Selectable& control);
    void Step(Selectable& control, int direction);
    void PlaceFrame();
    Selectable* Focused() const;
    void Focus(Selectable* s) { focused = s ? &s->GetObject() : nullptr; }
    ObjectRef focused;
};

}  // namespace zorvi
