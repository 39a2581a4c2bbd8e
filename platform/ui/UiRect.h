// The rectangle of a user-interface element.
#pragma once

#include "platform/core/GameContext.h"
#include "platform/render/RenderFrame.h"
#include "platform/ui/UiEnums.h"

namespace zorvi {

/// A rectangle hung from its parent's by anchors, as in the common toolkits. `anchorMin` and
/// `anchorMax` are points of the parent rectangle ((0,0) bottom-left, (1,1) top-right); on an axis
/// where they differ the element stretches with the parent. The object's position is the element's
/// `pivot` point, placed `offset` away from the anchors' reference point. Offsets and sizes are in
/// canvas units: pixels times the canvas's scale factor. Layout places the object when the element
/// first appears and whenever the screen size changes; in between, game code may move it freely.
class UiRect : public Component {
    ZORVI_COMPONENT(UiRect)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    /// Point of the element's own rectangle that sits on its position: (0.5, 0.5) its centre.
    Vec2 pivot{0.5f, 0.5f};
    /// From the anchors' reference point (between them, at the pivot's fraction) to the pivot.
    Vec2 offset{0.0f, 0.0f};
    /// Width and height; where the anchors differ, added to the span between them.
    Vec2 size{100.0f, 100.0f};

    /// Places the object now, as layout would.
    void Layout();
    /// The position layout gives the element for the current screen (pixels).
    Vec2 LayoutPoint() const;
    /// Width and height in pixels, anchors and scale resolved; never negative.
    Vec2 Size() const;
    /// The screen rectangle: Size() around the object's position at the pivot.
    PixelRect Rect() const;
    /// Whether a screen point lies inside the rectangle (edges included).
    bool Contains(Vec2 point) const;
    /// Size() and Rect() of an element that is no Canvas, given the rectangle its parent lays it
    /// out in and its canvas's scale: a walk down the tree passes them on instead of having
    /// each element search its ancestors again.
    Vec2 SizeIn(const PixelRect& parent, float scale) const;
    PixelRect RectIn(const PixelRect& parent, float scale) const;
    /// Makes the element cover a screen rectangle until the next layout (slider fills).
    void CoverScreenRect(const PixelRect& rect);
    /// Pixels per canvas unit: the scale factor of the canvas it belongs to, else 1.
    float Scale() const;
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

/// Whether a screen point lies inside a rectangle (edges included); empty ones hold nothing.
bool RectContains(const PixelRect& r, Vec2 point);

}  // namespace zorvi
