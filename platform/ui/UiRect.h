// The rectangle of a user-interface element.
#pragma once

#include "platform/core/Engine.h"
#include "platform/render/RenderFrame.h"
#include "platform/ui/UiEnums.h"

namespace zorvi {

/// A pixel rectangle centred on its object's position. Layout places the object from `anchor` and
/// `offset` within the parent's rectangle when the element first appears and whenever the screen
/// size changes; in between, game code may move the object freely.
class UiRect : public Component {
    ZORVI_COMPONENT(UiRect)
public:
    /// Point of the parent's rectangle it hangs from: (0,0) bottom-left, (1,1) top-right.
    Vec2 anchor{0.5f, 0.5f};
    /// Pixels from the anchor point to the element's centre.
    Vec2 offset{0.0f, 0.0f};
    /// Width and height in pixels; on a stretched axis, pixels added to the parent's size.
    Vec2 size{100.0f, 100.0f};
    /// Axes that follow the parent's size (centred on the parent plus `offset`).
    RectStretch stretch = RectStretch::None;

    /// Places the object now, as layout would.
    void Layout();
    /// The position layout gives the element for the current screen (pixels).
    Vec2 LayoutPoint() const;
    /// Width and height in pixels, stretched axes resolved; never negative.
    Vec2 Size() const;
    /// The screen rectangle: Size() centred on the object's position.
    PixelRect Rect() const;
    /// Whether a screen point lies inside the rectangle (edges included).
    bool Contains(Vec2 point) const;
    /// The screen size of the last layout, or (0, 0) before the first.
    Vec2 LaidOutFor() const { return laidOutFor_; }

protected:
    void Awake() override { Layout(); }

private:
    Vec2 laidOutFor_{0.0f, 0.0f};
};

/// The rectangle that an object's children lay out in: its own rect, the screen for a Canvas,
/// or (for a plain grouping object) that of its nearest ancestor with one.
PixelRect ContentRectOf(const Object& object);

}  // namespace zorvi
