/*
 * Each handler records its event in a field and then passes a sentence to Show, which replaces the
 * display's text. The fields are kept up to date even when there is nothing to show them on.
 */
#include "platform/testing/Readout.h"

#include <cstdio>

#include "platform/core/Fields.h"
#include "platform/ui/Text.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Readout)
void Readout::Describe(TypeBuilder<Readout>& t) {
    t.Public(ZF(display)).Private(ZF(clicks)).Private(ZF(lastSlider)).Private(ZF(lastOption));
    t.Method(ZM(Clicked)).Method(ZM(SliderChanged)).Method(ZM(OptionChosen));
}

void Readout::Clicked() {
    ++clicks;
    Show("clicked " + std::to_string(clicks) + (clicks == 1 ? " time" : " times"));
}

void Readout::SliderChanged(float value) {
    lastSlider = value;
    // snprintf cuts a very long number to 31 characters instead of overrunning.
    char text[32];
    std::snprintf(text, sizeof text, "slider at %.2f", value);
    Show(text);
}

void Readout::OptionChosen(int index) {
    lastOption = index;
    Show("option " + std::to_string(index) + " chosen");
}

void Readout::Show(const std::string& message) {
    // Without a display, or without a Text on it, the message is dropped.
    if (Text* text = display ? display->GetComponent<Text>() : nullptr) text->text = message;
}

}  // namespace zorvi
