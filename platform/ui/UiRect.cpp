#include "platform/ui/UiRect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"

namespace zorvi {

const TypeInfo& UiRect::StaticType() {
    static const TypeInfo info = TypeBuilder<UiRect>::Build("UiRect");
    return info;
}

void UiRect::Describe(TypeBuilder<UiRect>& t) {
    t.Public(ZF(anchorMin))
        .Public(ZF(anchorMax))
        .Public(ZF(pivot))
        .Public(ZF(offset))
        .Public(ZF(size));
}

namespace {
PixelRect ScreenRect(const Object& object) {
    const Screen& s = object.GetEngine().Screen();
    return {0.0f, 0.0f, float(s.width), float(s.height)};
}

// The screen less its notches and rounded corners: where a canvas lays out what it holds.
PixelRect SafeRect(const Object& object) {
    const Screen& s = object.GetEngine().Screen();
    const SafeInsets& in = s.safe;
    return {in.left, in.bottom, std::max(1.0f, float(s.width) - in.left - in.right),
            std::max(1.0f, float(s.height) - in.top - in.bottom)};
}

// A rect stretched over all of its canvas is a backdrop (a dimmer, a fade): it covers the
// notch too, while what it holds keeps to the safe area.
bool IsBackdrop(const Object& object) {
    const Object* parent = object.Parent();
    const UiRect* r = object.GetComponent<UiRect>();
    return parent && parent->GetComponent<Canvas>() && r && r->anchorMin == Vec2(0.0f) &&
           r->anchorMax == Vec2(1.0f);
}

// The rectangle the object lays out in: its nearest ancestor's.
PixelRect ParentRectOf(const Object& object) {
    const Object* parent = object.Parent();
    if (IsBackdrop(object)) return ScreenRect(object);
    return parent ? ContentRectOf(*parent) : ScreenRect(object);
}

// NaN in data would spread to every child; it reads as the default instead.
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
}  // namespace

PixelRect ContentRectOf(const Object& object) {
    // A grouping object without a rect passes its parent's through; stacks are shallow.
    for (const Object* o = &object; o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) return SafeRect(object);
        if (IsBackdrop(*o)) return SafeRect(object);
        if (const UiRect* r = o->GetComponent<UiRect>()) return r->Rect();
    }
    return ScreenRect(object);
}

float UiRect::Scale() const {
    // Nested canvases are part of the outermost layer, so its scale counts.
    const Canvas* canvas = nullptr;
    for (const Object* o = &GetObject(); o; o = o->Parent())
        if (const Canvas* c = o->GetComponent<Canvas>()) canvas = c;
    return canvas ? canvas->ScaleFactor() : 1.0f;
}

Vec2 UiRect::LayoutPoint() const {
    const Object& self = GetObject();
    if (self.GetComponent<Canvas>()) return {0.0f, 0.0f};
    const PixelRect p = ParentRectOf(self);
    const float scale = Scale();
    const Vec2 lo(Finite(anchorMin.x, 0.5f), Finite(anchorMin.y, 0.5f));
    const Vec2 hi(Finite(anchorMax.x, 0.5f), Finite(anchorMax.y, 0.5f));
    const Vec2 piv(Finite(pivot.x, 0.5f), Finite(pivot.y, 0.5f));
    const Vec2 ref = lo + (hi - lo) * piv;
    return {p.x + ref.x * p.width + Finite(offset.x, 0.0f) * scale,
            p.y + ref.y * p.height + Finite(offset.y, 0.0f) * scale};
}

void UiRect::Layout() {
    Object& self = GetObject();
    const Screen& s = self.GetEngine().Screen();
    laidOutFor_ = Vec2(float(s.width), float(s.height));
    if (self.GetComponent<Canvas>()) return;  // the canvas is the screen; it does not move
    const Vec2 p = LayoutPoint();
    self.SetPosition(Vec3(p.x, p.y, 0.0f));
}

Vec2 UiRect::SizeIn(const PixelRect& p, float scale) const {
    const Vec2 span = anchorMax - anchorMin;
    Vec2 out = span * Vec2(p.width, p.height) + size * scale;
    // NaN and negative sizes draw and catch nothing.
    out.x = out.x > 0.0f ? out.x : 0.0f;
    out.y = out.y > 0.0f ? out.y : 0.0f;
    return out;
}

Vec2 UiRect::Size() const {
    const Object& self = GetObject();
    if (self.GetComponent<Canvas>()) {
        const PixelRect p = ScreenRect(self);
        return {p.width, p.height};
    }
    return SizeIn(ParentRectOf(self), Scale());
}

PixelRect UiRect::RectIn(const PixelRect& parent, float scale) const {
    const Vec3 c = GetObject().Position();
    const Vec2 s = SizeIn(parent, scale);
    const Vec2 piv(Finite(pivot.x, 0.5f), Finite(pivot.y, 0.5f));
    return {c.x - s.x * piv.x, c.y - s.y * piv.y, s.x, s.y};
}

PixelRect UiRect::Rect() const {
    const Object& self = GetObject();
    if (self.GetComponent<Canvas>()) return ScreenRect(self);
    return RectIn(ParentRectOf(self), Scale());
}

bool RectContains(const PixelRect& r, Vec2 point) {
    return r.width > 0.0f && r.height > 0.0f && point.x >= r.x && point.x <= r.x + r.width &&
           point.y >= r.y && point.y <= r.y + r.height;
}

bool UiRect::Contains(Vec2 point) const {
    return RectContains(Rect(), point);
}

void UiRect::CoverScreenRect(const PixelRect& rect) {
    anchorMin = anchorMax = Vec2(0.5f);
    pivot = Vec2(0.5f);
    size = Vec2(rect.width, rect.height) / Scale();
    GetObject().SetPosition(Vec3(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f, 0.0f));
}

}  // namespace zorvi
