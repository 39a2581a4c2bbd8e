// A horizontal slider: a value between two bounds, dragged with a finger or set from code.
#pragma once

#include "platform/render/RenderFrame.h"
#include "platform/ui/Selectable.h"

namespace zorvi {

class UiRect;

/// Children by convention: "Background" (any Image), "Fill Area/Fill" (an Image the slider sizes
/// to the value before each draw) and "Handle Slide Area/Handle" (an optional knob). A slider with
/// no children at all draws a built-in track, fill and knob.
class Slider : public Selectable {
    ZORVI_COMPONENT(Slider)
public:
    /// The value at the left end.
    float minValue = 0.0f;
    /// The value at the right end.
    float maxValue = 1.0f;
    /// The current value; game code may write it directly (no event), the fill follows.
    float value = 0.0f;
    /// Rounds every value to a whole number.
    bool wholeNumbers = false;
    /// Called with the new value (a float) whenever a drag or SetValue changes it.
    Event onValueChanged;

    /// Clamps (and rounds for wholeNumbers); fires onValueChanged only when the value changes.
    void SetValue(float newValue);
    /// Where the value lies between the bounds, 0 to 1.
    float NormalizedValue() const;
    /// The value from a point of the track, 0 to 1.
    void SetNormalizedValue(float t);
    /// The strip whose left and right ends are the bounds, in screen pixels.
    PixelRect TrackRect() const;
    /// Sizes "Fill Area/Fill" and places "Handle Slide Area/Handle" for the current value.
    void UpdateVisuals();
    /// Whether it draws its own track, fill and knob (it has no children).
    bool UsesBuiltInLook() const;
    /// Diameter of the built-in knob for the slider's height, in pixels.
    float BuiltInKnobDiameter() const;
    /// Pixels per canvas unit of the canvas it belongs to (1 without one).
    float CanvasScale() const;

protected:
    void Awake() override;
    void OnDestroy() override;
    void HandlePress(Vec2 point, bool) override { FollowPointer(point); }
    void HandleDrag(Vec2 point) override { FollowPointer(point); }

private:
    void FollowPointer(Vec2 point);
    UiRect* ChildRect(const char* path) const;
};

}  // namespace zorvi
