// A pressable button: pointer down, pointer up and click events, and a tint while held.
#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/Theme.h"

namespace zorvi {

/// Fires `onPointerDown` when the first finger presses it, `onPointerUp` when the last one lifts
/// (or is taken away), then `onClick` if that finger lifted over it. Tints the Image on its own
/// object.
class Button : public Selectable {
    ZORVI_COMPONENT(Button)
public:
    /// Tint when idle.
    Vec4 normalColour{1.0f, 1.0f, 1.0f, 1.0f};
    /// Tint while a holding finger is over it.
    Vec4 pressedColour = theme::kPressedTint;
    /// Tint while not interactable.
    Vec4 disabledColour = theme::kDisabledTint;
    /// A finger pressed and lifted over it.
    Event onClick;
    /// The first finger went down on it.
    Event onPointerDown;
    /// The last finger holding it lifted or was taken away.
    Event onPointerUp;

    /// normalColour, pressedColour while held over, disabledColour when not interactable.
    Vec4 Tint() const override;

protected:
    void HandlePress(Vec2 point, bool first) override;
    void HandleRelease() override { onPointerUp.Invoke(); }
    void HandleClick() override { onClick.Invoke(); }
};

}  // namespace zorvi
