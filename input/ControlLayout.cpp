#include "input/ControlLayout.h"

#include <algorithm>
#include <cmath>

#include "input/IdleOpacity.h"

namespace zorvi {

namespace controls {

namespace {
int Choice(GameContext& game, const char* key, int fallback, int count) {
    const int stored = Prefs::Of(game).GetInt(key, fallback);
    return stored >= 0 && stored < count ? stored : fallback;
}
}  // namespace

bool Mirrored(GameContext& game) {
    return Choice(game, kMirrorKey, kDefaultMirror, 2) == 1;
}

int ButtonSize(GameContext& game) {
    return Choice(game, kButtonSizeKey, kDefaultButtonSize, kButtonSizes);
}

float Opacity(GameContext& game) {
    const float stored = Prefs::Of(game).GetFloat(kOpacityKey, kDefaultOpacity);
    return std::isfinite(stored) && stored >= kLowestOpacity && stored <= 1.0f ? stored
                                                                               : kDefaultOpacity;
}

}  // namespace controls

ZORVI_DEFINE_COMPONENT(ControlLayout)
void ControlLayout::Describe(TypeBuilder<ControlLayout>& t) {
    t.Public(ZF(buttons));
}

namespace {
// A rect stretched over the whole canvas (a dimmer, the game-over backdrop): it stays, and what
// it holds is laid out as if it were in the canvas itself.
bool Backdrop(const UiRect& r) {
    return r.anchorMin == Vec2(0.0f) && r.anchorMax == Vec2(1.0f);
}

void LayOutTree(Object& o) {
    if (UiRect* r = o.GetComponent<UiRect>()) r->Layout();
    for (Object* child : o.Children()) LayOutTree(*child);
}
}  // namespace

void ControlLayout::Remember(Object& o) {
    const UiRect* r = o.GetComponent<UiRect>();
    if (!r) return;
    scene_.push_back({ObjectRef(&o), r->anchorMin, r->anchorMax, r->pivot, r->offset, r->size});
    // What it holds is reflected within it, so a caption beside it stays beside it.
    for (Object* child : o.Children()) Remember(*child);
}

void ControlLayout::Awake() {
    scene_.clear();
    Object* canvas = GetObject().Parent();
    if (!canvas) return;
    for (Object* child : canvas->Children()) {
        const UiRect* r = child->GetComponent<UiRect>();
        if (!r) continue;
        if (!Backdrop(*r)) {
            Remember(*child);
            continue;
        }
        for (Object* inner : child->Children()) Remember(*inner);
    }
}

void ControlLayout::Apply() {
    if (IdleOpacity* idle = GetObject().GetComponent<IdleOpacity>())
        idle->idleOpacity = controls::Opacity(Game());
    const bool mirrored = controls::Mirrored(Game());
    const float grow = controls::kButtonScales[controls::ButtonSize(Game())];
    const auto isButton = [this](const Object* o) {
        return std::any_of(buttons.begin(), buttons.end(),
                           [o](const ObjectRef& b) { return b == o; });
    };
    for (const Placed& p : scene_) {
        Object* o = p.object.Get();
        UiRect* r = o ? o->GetComponent<UiRect>() : nullptr;
        if (!r) continue;
        r->anchorMin = p.anchorMin;
        r->anchorMax = p.anchorMax;
        r->pivot = p.pivot;
        r->offset = p.offset;
        r->size = p.size;
        if (isButton(o) && p.anchorMin == p.anchorMax) {
            // It grows from the point of its rect that faces the corner it hangs from (its
            // right and bottom edges for the bottom-right corner): nothing comes nearer the
            // screen's edges or the sticks' capture circles, which lie beyond them.
            r->size = p.size * grow;
            r->offset = p.offset + p.size * (grow - 1.0f) * (p.pivot - p.anchorMin);
        }
        if (mirrored) {
            r->anchorMin.x = 1.0f - p.anchorMax.x;
            r->anchorMax.x = 1.0f - p.anchorMin.x;
            r->pivot.x = 1.0f - p.pivot.x;
            r->offset.x = -r->offset.x;
        }
    }
    for (const Placed& p : scene_)
        if (Object* o = p.object.Get(); o && o->GetComponent<UiRect>()) LayOutTree(*o);
}

}  // namespace zorvi
