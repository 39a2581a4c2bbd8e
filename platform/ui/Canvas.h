// The root of a screen-space layer of the user interface.
#pragma once

#include "platform/core/GameContext.h"
#include "platform/ui/UiEnums.h"

namespace zorvi {

/// Marks a top-level object as a screen-space layer: it sits at the origin with no rotation and
/// scale 1, so that every element below it has its screen-pixel position (origin bottom-left,
/// depth 0) as its world position. Its rectangle is the whole screen.
class Canvas : public Component {
    ZORVI_COMPONENT(Canvas)
public:
    /// Layers draw by ascending sort order (ties: the earlier created first, below).
    int sortOrder = 0;
    /// Constant pixel size: one canvas unit is one pixel. Scale with screen size: a layout made
    /// for `referenceResolution` keeps its proportions on any screen.
    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    /// The screen size, in pixels, that the layout was made for.
    Vec2 referenceResolution{800.0f, 600.0f};
    /// 0 follows the screen's width, 1 its height, values between blend the two geometrically.
    float matchWidthOrHeight = 0.0f;

    /// Pixels per canvas unit for the current screen; always positive and finite.
    float ScaleFactor() const;
    /// Puts the object back at the origin with no rotation and scale 1.
    void ResetTransform();

protected:
    void Awake() override { ResetTransform(); }
    // The user interface keeps the list of live canvases, so that a finger need not search
    // every object for them.
    void OnEnable() override;
    void OnDisable() override;
};

/// The scale-with-screen-size factor: 2 ^ lerp(log2(w / refW), log2(h / refH), match), with the
/// match clamped to [0, 1]; 1 for sizes that are not positive and finite.
float CanvasScaleFor(Vec2 screen, Vec2 reference, float match);

}  // namespace zorvi
