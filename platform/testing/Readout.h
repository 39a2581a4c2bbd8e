// A toy receiver of user-interface events for the showcase: counts them and shows the last one.
#pragma once

#include "platform/core/Engine.h"

namespace zorvi {

/// Bound to the showcase's controls; writes what happened into a text object.
class Readout : public Component {
    ZORVI_COMPONENT(Readout)
public:
    ObjectRef display;  // an object with a Text

    void Clicked();
    void SliderChanged(float value);
    void OptionChosen(int index);

private:
    void Show(const std::string& message);

    int clicks = 0;
    float lastSlider = 0;
    int lastOption = 0;
};

}  // namespace zorvi
