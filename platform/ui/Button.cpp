/*
 * Turns the pointer steps that Selectable receives into events, and derives the tint from the
 * current state on each call, so no colour has to be reset.
 */
#include "platform/ui/Button.h"

#include "platform/core/Fields.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Selectable)
void Selectable::Describe(TypeBuilder<Selectable>& t) {
    t.Public(ZF(interactable)).Private(ZF(pressed));
}

ZORVI_DEFINE_COMPONENT(Button)
void Button::Describe(TypeBuilder<Button>& t) {
    t.Inherit<Selectable>()
        .Public(ZF(normalColour))
        .Public(ZF(pressedColour))
        .Public(ZF(disabledColour))
        .Public(ZF(onClick))
        .Public(ZF(onPointerDown))
        .Public(ZF(onPointerUp));
}

Vec4 Button::Tint() const {
    // Disabled wins even while a finger still holds it.
    if (!interactable) return disabledColour;
    // A finger that slid off still holds the button but shows normalColour.
    return IsPressedOver() ? pressedColour : normalColour;
}

void Button::HandlePress(Vec2, bool first) {
    if (first) onPointerDown.Invoke();
}

}  // namespace zorvi
