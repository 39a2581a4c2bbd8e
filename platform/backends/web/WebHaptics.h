// The page's vibration: the phone's motor (navigator.vibrate) once the page has been tapped,
// as browsers allow it only after a tap, and the rumble of gamepads that have one.
#pragma once

#include "platform/presentation/Presentation.h"

namespace zorvi {

class WebHaptics final : public Haptics {
public:
    /// Starts noting the page's first tap.
    WebHaptics();
    void Vibrate(float seconds, float strength) override;
};

}  // namespace zorvi
