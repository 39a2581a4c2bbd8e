#include "platform/ui/UiRect.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace zorvi {

const TypeInfo& UiRect::StaticType() {
    static const TypeInfo info = TypeBuilder<UiRect>::Build("UiRect");
    return info;
}

void UiRect::Describe(TypeBuilder<UiRect>& t) {
    t.Public(ZF(anchor)).Public(ZF(offset)).Public(ZF(size)).Public(ZF(stretch));
}

namespace {
PixelRect ScreenRect(const Object& object) {
    const Screen& s = object.GetEngine().screen();
    return {0.0f, 0.0f, float(s.width), float(s.height)};
}

// The rectangle the object lays out in: its nearest ancestor's.
PixelRect ParentRectOf(const Object& object) {
    const Object* parent = object.Parent();
    return parent ? ContentRectOf(*parent) : ScreenRect(object);
}

bool StretchesX(RectStretch s) {
    return s == RectStretch::Horizontal || s == RectStretch::Both;
}
bool StretchesY(RectStretch s) {
    return s == RectStretch::Vertical || s == RectStretch::Both;
}
}  // namespace

PixelRect ContentRectOf(const Object& object) {
    // A grouping object without a rect passes its parent's through; stacks are shallow.
    for (const Object* o = &object; o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) return ScreenRect(object);
        if (const UiRect* r = o->GetComponent<UiRect>()) return r->Rect();
    }
    return ScreenRect(object);
}

Vec2 UiRect::LayoutPoint() const {
    const Object& self = GetObject();
    if (self.GetComponent<Canvas>()) return {0.0f, 0.0f};
    const PixelRect p = ParentRectOf(self);
    Vec2 point;
    point.x = p.x + (StretchesX(stretch) ? 0.5f : anchor.x) * p.width + offset.x;
    point.y = p.y + (StretchesY(stretch) ? 0.5f : anchor.y) * p.height + offset.y;
    return point;
}

void UiRect::Layout() {
    Object& self = GetObject();
    const Screen& s = self.GetEngine().screen();
    laidOutFor_ = Vec2(float(s.width), float(s.height));
    if (self.GetComponent<Canvas>()) return;  // the canvas is the screen; it does not move
    const Vec2 p = LayoutPoint();
    self.SetPosition(Vec3(p.x, p.y, 0.0f));
}

Vec2 UiRect::Size() const {
    const Object& self = GetObject();
    if (self.GetComponent<Canvas>()) {
        const PixelRect s = ScreenRect(self);
        return {s.width, s.height};
    }
    Vec2 out = size;
    if (stretch != RectStretch::None) {
        const PixelRect p = ParentRectOf(self);
        if (StretchesX(stretch)) out.x = p.width + size.x;
        if (StretchesY(stretch)) out.y = p.height + size.y;
    }
    // NaN and negative sizes draw and catch nothing.
    out.x = out.x > 0.0f ? out.x : 0.0f;
    out.y = out.y > 0.0f ? out.y : 0.0f;
    return out;
}

PixelRect UiRect::Rect() const {
    if (GetObject().GetComponent<Canvas>()) return ScreenRect(GetObject());
    const Vec3 c = GetObject().Position();
    const Vec2 s = Size();
    return {c.x - s.x * 0.5f, c.y - s.y * 0.5f, s.x, s.y};
}

bool UiRect::Contains(Vec2 point) const {
    const PixelRect r = Rect();
    return r.width > 0.0f && r.height > 0.0f && point.x >= r.x && point.x <= r.x + r.width &&
           point.y >= r.y && point.y <= r.y + r.height;
}

}  // namespace zorvi
