/*
 * Every frame Update gathers the usable controls afresh from the roots, drops a focus that is no
 * longer among them, reads the keys and takes at most one branch: go back, work an open list, or
 * focus, press, step or move. The focus is kept as an object reference and looked up again through
 * Focused, so the raw control pointers serve a single Update. The frame is placed last and so
 * shows the focus that the branch left.
 */
#include "screens/MenuFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/GameApi.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(MenuFocus)
void MenuFocus::Describe(TypeBuilder<MenuFocus>& t) {
    t.Public(ZF(roots)).Public(ZF(frame)).Public(ZF(backKeys)).Private(ZF(focused));
}

namespace {
void Collect(Object& o, std::vector<Selectable*>& out) {
    if (!o.ActiveInHierarchy()) return;
    // Centre and PlaceFrame use the UiRect unchecked, so a control without one must never get into
    // the list. A control left out here still has its children visited.
    if (auto* s = o.GetComponent<Selectable>())
        if (s->Enabled() && s->interactable && o.GetComponent<UiRect>()) out.push_back(s);
    for (Object* child : o.Children()) Collect(*child, out);
}

Vec2 Centre(const Selectable& s) {
    const PixelRect r = s.GetObject().GetComponent<UiRect>()->Rect();
    return Vec2(r.x + r.width / 2, r.y + r.height / 2);
}

bool AnyDown(const Input& input, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (input.GetKeyDown(k)) return true;
    return false;
}
}  // namespace

std::vector<Selectable*> MenuFocus::Controls() const {
    std::vector<Selectable*> out;
    // Roots go in their listed order and parents before children; the front of the result is where
    // the first key puts the focus.
    for (const ObjectRef& root : roots)
        if (Object* r = root.Get()) Collect(*r, out);
    return out;
}

void MenuFocus::Update() {
    const Input& input = Game().Input();
    const std::vector<Selectable*> controls = Controls();
    Selectable* current = Focused();
    if (current && std::find(controls.begin(), controls.end(), current) == controls.end())
        Focus(current = nullptr);
    // A finger or the mouse takes over from the keys.
    for (const Touch& t : input.Touches())
        if (t.phase == TouchPhase::Began) Focus(current = nullptr);

    const bool up = AnyDown(input, {"up", "w"}), down = AnyDown(input, {"down", "s"});
    const bool left = AnyDown(input, {"left", "a"}), right = AnyDown(input, {"right", "d"});
    const bool press = AnyDown(input, {"return", "keypadenter", "space"});
    bool back = false;
    for (const std::string& k : backKeys) back = back || input.GetKeyDown(k);

    // An open list lies over everything: the keys work it alone.
    Dropdown* list = nullptr;
    for (Selectable* c : controls)
        if (auto* d = dynamic_cast<Dropdown*>(c); d && d->IsExpanded()) list = d;

    if (back && list) {
        list->Hide();  // one level: the list, not the page it belongs to
    } else if (back) {
        // Searching backwards from position 0 makes this a prefix test: "BackButton" matches,
        // "GoBack" does not. The loop stops after one press, since the handlers may change what is
        // shown.
        for (Selectable* c : controls)
            if (c->GetObject().Name().rfind("Back", 0) == 0 && dynamic_cast<Button*>(c)) {
                Press(*c);
                break;
            }
    } else if (list && (up || down || left || right || press)) {
        if (current != list) {
            Focus(list);
        } else if (press) {
            list->Hide();
        } else {
            list->SetValue(list->value + (down || right ? 1 : -1));
        }
    } else if (!controls.empty() && (up || down || left || right || press)) {
        if (!current) {
            // The first key only shows where the focus is.
            Focus(controls.front());
        } else if (press) {
            Press(*current);
        } else if ((left || right) && !dynamic_cast<Button*>(current)) {
            // A button has no value to step, so left and right move the focus away from it; a
            // slider or drop-down is left with up and down.
            Step(*current, right ? 1 : -1);
        } else {
            // Up is positive y. Keys on both axes in one frame give a diagonal such as (1, 1).
            Move(controls, Vec2(right ? 1 : left ? -1 : 0, up ? 1 : down ? -1 : 0));
        }
    }
    PlaceFrame();
}

Selectable* MenuFocus::Focused() const {
    Object* o = focused.Get();
    return o ? o->GetComponent<Selectable>() : nullptr;
}

void MenuFocus::Move(const std::vector<Selectable*>& controls, Vec2 direction) {
    Selectable* from = Focused();
    if (!from) return;
    const Vec2 origin = Centre(*from);
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    for (Selectable* c : controls) {
        if (c == from) continue;
        const Vec2 d = Centre(*c) - origin;
        const float along = d.x * direction.x + d.y * direction.y;
        // Controls level with or behind the focused one are no candidates: for up, one at offset
        // (200, 0) has along = 0.
        if (along <= 1) continue;
        // Straight ahead wins over a nearer control off to the side.
        const float across = std::abs(d.x * direction.y - d.y * direction.x);
        // Pressing right, a control 100 ahead and 60 off to the side scores 100 + 120 = 220 and
        // loses to one 200 straight ahead. On a tie the earlier one stays.
        const float score = along + 2 * across;
        if (score < bestScore) bestScore = score, best = c;
    }
    if (best) Focus(best);
}

void MenuFocus::Press(Selectable& control) {
    if (auto* b = dynamic_cast<Button*>(&control)) {
        // Raises the same three events as a pointer would, in that order, so handlers on any of
        // them run.
        b->onPointerDown.Invoke();
        b->onPointerUp.Invoke();
        b->onClick.Invoke();
    } else if (auto* d = dynamic_cast<Dropdown*>(&control)) {
        d->Show();  // as a click does: the arrows then pick from the list
    } else {
        Step(control, 1);
    }
}

void MenuFocus::Step(Selectable& control, int direction) {
    if (auto* s = dynamic_cast<Slider*>(&control)) {
        const float span = s->maxValue - s->minValue;
        // A continuous slider crosses its range in twenty presses: 0 to 1 goes by 0.05.
        const float step = s->wholeNumbers ? 1.0f : span / 20.0f;
        s->SetValue(s->value + step * float(direction));
    } else if (auto* d = dynamic_cast<Dropdown*>(&control)) {
        const int count = int(d->options.size());
        // The remainder of a negative number is negative in C++, hence the added count: with three
        // options, going back from 0 gives (-1 + 3) % 3 = 2. The count test also prevents a
        // division by zero.
        if (count > 0) d->SetValue(((d->value + direction) % count + count) % count);
    }
}

void MenuFocus::PlaceFrame() {
    Object* f = frame.Get();
    if (!f) return;
    Selectable* current = Focused();
    f->SetActive(current != nullptr);
    if (!current) return;
    PixelRect r = current->GetObject().GetComponent<UiRect>()->Rect();
    const float pad = 4;
    // The origin moves back by one pad and the size grows by two: x 10, width 100 becomes x 6,
    // width 108.
    r.x -= pad, r.y -= pad, r.width += 2 * pad, r.height += 2 * pad;
    if (auto* rect = f->GetComponent<UiRect>()) rect->CoverScreenRect(r);
}

}  // namespace zorvi
