/*
 * Computes the pixels per canvas unit and keeps the canvas registered with UiSystem while it is
 * enabled. ScaleFactor reads the screen afresh on each call, so a resize needs no notice.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/math/Math.h"
#include "platform/ui/UiSystem.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Canvas)
void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Public(ZF(sortOrder))
        .Public(ZF(scaleMode))
        .Public(ZF(referenceResolution))
        .Public(ZF(matchWidthOrHeight));
}

float CanvasScaleFor(Vec2 screen, Vec2 reference, float match) {
    const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
    // A zero, negative or NaN size has no usable logarithm, so it is caught before the division.
    if (!usable(screen.x) || !usable(screen.y) || !usable(reference.x) || !usable(reference.y))
        return 1.0f;
    // A match that is not finite counts as 0, following the width.
    const float m = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : 0.0f;
    // Blending the logarithms keeps a screen twice as wide and half as tall at scale 1 for 0.5.
    const float w = math::Log2(screen.x / reference.x);
    const float h = math::Log2(screen.y / reference.y);
    // For 1600x600 against 800x600 with match 0.5, w is 1 and h is 0, so the scale is 2^0.5, about
    // 1.41.
    const float scale = math::Exp2(w + (h - w) * m);
    // Extreme ratios can still overflow or shrink to 0 here.
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

float Canvas::ScaleFactor() const {
    if (scaleMode != CanvasScaleMode::ScaleWithScreenSize) return 1.0f;
    const Screen& s = GetObject().GetEngine().Screen();
    return CanvasScaleFor(Vec2(float(s.width), float(s.height)), referenceResolution,
                          matchWidthOrHeight);
}

void Canvas::OnEnable() {
    // An engine may have no UiSystem; the canvas then just goes untracked.
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>()) ui->Track(*this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>()) ui->Untrack(*this);
}

void Canvas::ResetTransform() {
    Object& self = GetObject();
    self.SetPosition(Vec3(0.0f));
    self.SetRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
    self.SetLocalScale(Vec3(1.0f));
}

}  // namespace zorvi
