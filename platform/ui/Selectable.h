// What Button, Slider and Dropdown share: the interactable switch and the fingers holding them.
#pragma once

#include "platform/core/Event.h"
#include "platform/core/GameContext.h"

namespace zorvi {

class UiSystem;

/// A control that fingers press. UiSystem sends it the pointer steps; it is the owner of every
/// hit on its object or on elements below it (unless a nearer control sits in between).
class Selectable : public Component {
    ZORVI_COMPONENT(Selectable)
public:
    /// Whether it reacts to fingers; a control that does not still catches them.
    bool interactable = true;

    /// Whether at least one finger holds it down.
    bool IsPressed() const { return pressed; }
    /// Whether a finger that holds it is over it now (the pressed look).
    bool IsPressedOver() const { return fingersOver_ > 0; }
    /// The colour multiplying the Image on the same object (white for none).
    virtual Vec4 Tint() const { return Vec4(1.0f); }

protected:
    friend class UiSystem;

    /// A finger went down on it; `first` when no other finger holds it.
    virtual void HandlePress(Vec2, bool /*first*/) {}
    /// A finger holding it moved.
    virtual void HandleDrag(Vec2) {}
    /// The last finger holding it lifted or was taken away.
    virtual void HandleRelease() {}
    /// The last finger holding it lifted over it.
    virtual void HandleClick() {}

    bool pressed = false;  // shown in dumps

private:
    int fingersDown_ = 0;
    int fingersOver_ = 0;
};

}  // namespace zorvi
