// Shows a slider's current value beside it, so a setting reads as a number and not only as
// a position.
#pragma once

#include <string>

#include "platform/GameApi.h"

namespace zorvi {

/// On an object with a Text: shows `slider`'s value times `factor`, with `decimals` digits
/// after the point, followed by `suffix`.
class ValueLabel : public Component {
    ZORVI_COMPONENT(ValueLabel)
public:
    Ref<Slider> slider;
    int decimals = 1;
    float factor = 1;
    std::string suffix;

protected:
    void Update() override;
};

/// On an object with a Text: shows the render scale the picture is drawn with now, as a percent
/// ("75 %"), whether the player fixed it or the back end chose it.
class RenderScaleLabel : public Component {
    ZORVI_COMPONENT(RenderScaleLabel)
protected:
    void Update() override;
};

}  // namespace zorvi
