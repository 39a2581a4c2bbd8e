/*
 * Blends the alpha from fromAlpha to toAlpha over the duration and writes it to the image and
 * text, whichever exist. Enabling applies the starting alpha at once.
 */
#include "screens/UiTween.h"

#include <algorithm>
#include <cmath>

#include "platform/GameApi.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(UiTween)
void UiTween::Describe(TypeBuilder<UiTween>& t) {
    t.Public(ZF(duration))
        .Public(ZF(fromAlpha))
        .Public(ZF(toAlpha))
        .Public(ZF(loop))
        .Private(ZF(elapsed));
}

void UiTween::OnEnable() {
    elapsed = 0;
    Apply(0);
}

void UiTween::Update() {
    // Real time: the fades and the countdown run while game time stands still.
    elapsed += Time().RealDeltaTime();
    // A zero, negative or non-finite duration becomes 0, which jumps straight to toAlpha.
    const float d = duration > 0 && std::isfinite(duration) ? duration : 0.0f;
    float t = d > 0 ? elapsed / d : 1.0f;
    // With duration 0.5, an elapsed 1.2 gives 0.2 / 0.5 = 0.4.
    if (loop && d > 0) t = std::fmod(elapsed, d) / d;
    Apply(std::clamp(t, 0.0f, 1.0f));
}

void UiTween::Apply(float t) {
    const float alpha = fromAlpha + (toAlpha - fromAlpha) * t;
    if (auto* image = GetComponent<Image>()) image->colour.a = alpha;
    if (auto* text = GetComponent<Text>()) text->colour.a = alpha;
}

}  // namespace zorvi
