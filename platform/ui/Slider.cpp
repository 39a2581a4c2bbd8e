/*
 * Converts between a value, its 0 to 1 share of the range and a pixel position. A pointer goes
 * through FollowPointer and SetNormalizedValue to SetValue, which limits the value and fires the
 * event; UpdateVisuals goes the other way and places the fill and handle from the stored value.
 * Both directions accept a minValue above maxValue.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Slider)
void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Inherit<Selectable>()
        .Public(ZF(minValue))
        .Public(ZF(maxValue))
        .Public(ZF(value))
        .Public(ZF(wholeNumbers))
        .Public(ZF(onValueChanged))
        .Method(ZM(SetValue));
}

void Slider::SetValue(float newValue) {
    // std::clamp needs ordered bounds, and the two fields may be set either way round.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(newValue)) newValue = lo;
    float v = std::clamp(newValue, lo, hi);
    // Rounding can step outside the range, so the bounds are applied again: with a maximum of 2.6,
    // 2.6 rounds to 3 and returns to 2.6.
    if (wholeNumbers) v = std::clamp(std::round(v), lo, hi);
    // An infinite bound can let an infinite value through the clamp; it is dropped here.
    if (!std::isfinite(v) || v == value) return;
    value = v;
    onValueChanged.Invoke(EventArg(value));
}

float Slider::NormalizedValue() const {
    const float range = maxValue - minValue;
    // Equal ends would divide by zero; they count as 0.
    if (!(std::abs(range) > 0.0f) || !std::isfinite(range)) return 0.0f;
    // The sign cancels for a reversed range: from 10 to 0, value 2.5 gives -7.5 / -10 = 0.75.
    const float t = (value - minValue) / range;
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
}

void Slider::SetNormalizedValue(float t) {
    // Unlike SetValue, which turns NaN into the lower bound, this leaves the value alone.
    if (std::isnan(t)) return;
    t = std::clamp(t, 0.0f, 1.0f);
    SetValue(minValue + t * (maxValue - minValue));
}

void Slider::Awake() {
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>()) ui->Track(*this);
}

void Slider::OnDestroy() {
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>()) ui->Untrack(*this);
}

UiRect* Slider::ChildRect(const char* path) const {
    Object* o = GetObject().Find(path);
    return o ? o->GetComponent<UiRect>() : nullptr;
}

bool Slider::UsesBuiltInLook() const {
    // A single child of whatever kind is enough to switch the built-in look off.
    return GetObject().Children().empty();
}

float Slider::CanvasScale() const {
    const UiRect* own = GetComponent<UiRect>();
    return own ? own->Scale() : 1.0f;
}

float Slider::BuiltInKnobDiameter() const {
    const UiRect* own = GetComponent<UiRect>();
    const float h = own ? own->Size().y : 0.0f;
    // In canvas units, so the knob grows with the screen as the text and buttons beside it do.
    const float s = CanvasScale();
    // At scale 1 a height of 30 gives 27, while 100 gives 90 and is held to 32.
    return std::clamp(h * 0.9f, 16.0f * s, 32.0f * s);
}

PixelRect Slider::TrackRect() const {
    const UiRect* own = GetComponent<UiRect>();
    if (!own) return {};
    if (UsesBuiltInLook()) {
        // The knob stays inside the slider, so the value's ends sit one knob radius in.
        const PixelRect r = own->Rect();
        // Capped at the slider's width so that the track's width cannot turn negative.
        const float k = std::min(BuiltInKnobDiameter(), r.width);
        const float s = CanvasScale();
        const float h = std::clamp(r.height * 0.28f, 4.0f * s, 10.0f * s);
        // For a slider 200 by 30 at scale 1, k is 27 and h is 8.4, so the track starts 13.5 in and
        // is 173 wide.
        return {r.x + k * 0.5f, r.y + (r.height - h) * 0.5f, r.width - k, h};
    }
    // The handle's area comes first because the pointer should match where the handle travels.
    if (const UiRect* area = ChildRect("Handle Slide Area")) return area->Rect();
    if (const UiRect* area = ChildRect("Fill Area")) return area->Rect();
    return own->Rect();
}

void Slider::FollowPointer(Vec2 point) {
    const PixelRect track = TrackRect();
    // A slider no wider than its knob leaves no track to divide by.
    if (!(track.width > 0.0f)) return;
    // Points beyond the ends give shares outside 0 to 1, which SetNormalizedValue clamps.
    SetNormalizedValue((point.x - track.x) / track.width);
}

void Slider::UpdateVisuals() {
    const UiRect* own = GetComponent<UiRect>();
    if (!own) return;
    const float t = NormalizedValue();
    if (UiRect* fill = ChildRect("Fill Area/Fill")) {
        const UiRect* areaRect = ChildRect("Fill Area");
        const PixelRect area = areaRect ? areaRect->Rect() : own->Rect();
        // The left edge stays put and only the width follows the value.
        fill->CoverScreenRect({area.x, area.y, area.width * t, area.height});
    }
    if (Object* handle = GetObject().Find("Handle Slide Area/Handle")) {
        const UiRect* areaRect = ChildRect("Handle Slide Area");
        const PixelRect area = areaRect ? areaRect->Rect() : own->Rect();
        // The handle is placed by position, not resized; below a canvas, world positions are
        // screen pixels.
        handle->SetPosition(Vec3(area.x + area.width * t, area.y + area.height * 0.5f, 0.0f));
    }
}

}  // namespace zorvi
