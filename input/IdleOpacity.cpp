/*
 * Each frame, and once at the start, gives each listed control's image and texts one alpha: full
 * while its Selectable is enabled and pressed, the idle value otherwise.
 */
#include "input/IdleOpacity.h"

#include <algorithm>
#include <cmath>

namespace zorvi {

ZORVI_DEFINE_COMPONENT(IdleOpacity)
void IdleOpacity::Describe(TypeBuilder<IdleOpacity>& t) {
    t.Public(ZF(idleOpacity)).Public(ZF(controls));
}

namespace {
// A control with no Selectable, or a disabled one, counts as idle even under a finger.
bool Held(const Object& control) {
    const Selectable* s = control.GetComponent<Selectable>();
    return s && s->Enabled() && s->IsPressed();
}

void SetAlpha(Vec4& colour, float alpha) {
    if (colour.a != alpha) colour.a = alpha;
}

// Walks the whole subtree, so captions nested at any depth change too; nested images are left
// alone.
void SetLabelsAlpha(Object& o, float alpha) {
    if (Text* t = o.GetComponent<Text>()) SetAlpha(t->colour, alpha);
    for (Object* child : o.Children()) SetLabelsAlpha(*child, alpha);
}
}  // namespace

void IdleOpacity::Update() {
    // Out of range reads as its nearest end; NaN as the default.
    const float idle = std::isfinite(idleOpacity) ? std::clamp(idleOpacity, 0.0f, 1.0f) : kDefault;
    for (const ObjectRef& ref : controls) {
        Object* control = ref.Get();
        if (!control) continue;
        const float alpha = Held(*control) ? 1.0f : idle;
        if (Image* image = control->GetComponent<Image>()) SetAlpha(image->colour, alpha);
        SetLabelsAlpha(*control, alpha);
    }
}

}  // namespace zorvi
