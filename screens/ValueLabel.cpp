/*
 * Two labels that rewrite the Text on their own object in Update, one from a slider and one from
 * the screen's render scale. Without a Text they do nothing.
 */
#include "screens/ValueLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/GameApi.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(ValueLabel)
void ValueLabel::Describe(TypeBuilder<ValueLabel>& t) {
    t.Public(ZF(slider)).Public(ZF(decimals)).Public(ZF(factor)).Public(ZF(suffix));
}

void ValueLabel::Update() {
    const Slider* s = slider.Get();
    Text* text = GetComponent<Text>();
    if (!s || !text) return;
    const double v = double(s->value) * factor;
    char buffer[64];
    // The precision is held to 0 to 6 digits, and snprintf cuts a number too long for the buffer.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 6),
                  std::isfinite(v) ? v : 0.0);
    text->text = buffer + suffix;
}

ZORVI_DEFINE_COMPONENT(RenderScaleLabel)
void RenderScaleLabel::Describe(TypeBuilder<RenderScaleLabel>&) {}

void RenderScaleLabel::Update() {
    Text* text = GetComponent<Text>();
    if (!text) return;
    const float scale = Game().Screen().renderScale;
    // Rounded to the nearest percent: 0.746 shows 75. A non-finite scale shows 100.
    const long percent =
        std::isfinite(scale) ? std::lround(std::clamp(scale, 0.0f, 1.0f) * 100) : 100;
    const std::string shown = std::to_string(percent) + " %";
    if (text->text != shown) text->text = shown;
}

}  // namespace zorvi
