// The look of the fades and the countdown: a real-time ramp of the alpha of the image and
// text on its object. Enabling the component (re)starts it.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

class UiTween : public Component {
    ZORVI_COMPONENT(UiTween)
public:
    float duration = 0.5f;
    float fromAlpha = 1;
    float toAlpha = 1;
    /// Starts over every `duration` seconds.
    bool loop = false;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Apply(float t);
    float elapsed = 0;
};

}  // namespace zorvi
