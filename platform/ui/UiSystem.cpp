#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/render/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/HostButton.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyTouch.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace zorvi {

void RegisterUiTypes(TypeRegistry& types) {
    types.Register<Canvas>();
    types.Register<UiRect>();
    types.Register<Image>();
    types.Register<Text>();
    types.Register<Button>();
    types.Register<Slider>();
    types.Register<Dropdown>();
    types.Register<HostButton>();
}

UiSystem::UiSystem() = default;
UiSystem::~UiSystem() = default;

// ---------------------------------------------------------------------------------------------
// Finding what a finger touches

namespace {
bool HasCanvasAncestor(const Object& object) {
    for (const Object* o = object.Parent(); o; o = o->Parent())
        if (o->GetComponent<Canvas>()) return true;
    return false;
}

// Whether the object catches fingers at all: most elements (labels, decorations) do not, so
// this comes before its rect.
bool Catches(const Object& o) {
    const Image* image = o.GetComponent<Image>();
    const bool imageOn = image && image->Enabled();
    bool catches = imageOn && image->raycastTarget;
    if (!catches) {
        const Text* text = o.GetComponent<Text>();
        catches = text && text->Enabled() && text->raycastTarget;
    }
    if (!catches && !imageOn) {
        // A control catches over its own rect unless its own Image says it does not.
        const Selectable* control = o.GetComponent<Selectable>();
        catches = control && control->Enabled();
    }
    return catches;
}

// Where a hit test stands in the tree: the rect the current object's parent lays it out in,
// the outermost canvas's scale and the screen. Carried down the walk, so that each rect is
// found from its parent's once, instead of by a search of its ancestors (as UiRect::Rect does)
// for every element tested.
struct HitWalk {
    Vec2 point;
    float scale;
    PixelRect screen;
};

// Later siblings and children are drawn over earlier ones, so they are asked first.
Object* TopmostIn(Object& o, const PixelRect& parentRect, const HitWalk& walk) {
    if (!o.ActiveSelf()) return nullptr;
    const std::vector<Object*>& children = o.Children();
    // A leaf that catches nothing (a label) needs no rect.
    const bool leafCatches = children.empty() && Catches(o);
    if (children.empty() && !leafCatches) return nullptr;
    // The same rect as ContentRectOf(o), and as UiRect::Rect() where o has one.
    const UiRect* rect = nullptr;
    PixelRect content = parentRect;
    if (o.GetComponent<Canvas>()) {
        content = walk.screen;
    } else if ((rect = o.GetComponent<UiRect>())) {
        content = rect->RectIn(parentRect, walk.scale);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Object* hit = TopmostIn(**it, content, walk)) return hit;
    if (!leafCatches && !Catches(o)) return nullptr;
    // A canvas's rect is the screen; an element without a rect catches nothing.
    if (!rect && !o.GetComponent<UiRect>()) return nullptr;
    return RectContains(content, walk.point) ? &o : nullptr;
}

Selectable* OwnerOf(Object* hit) {
    for (Object* o = hit; o; o = o->Parent()) {
        for (Selectable* s : o->GetComponents<Selectable>())
            if (s->IsActiveAndEnabled()) return s;
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}
}  // namespace

std::vector<Canvas*> UiSystem::ActiveCanvases(Engine& engine) const {
    std::vector<Canvas*> canvases;
    CollectCanvases(engine, canvases);
    return canvases;
}

void UiSystem::CollectCanvases(Engine&, std::vector<Canvas*>& canvases) const {
    canvases.clear();
    for (Canvas* c : canvases_)
        if (c->IsActiveAndEnabled() && !HasCanvasAncestor(c->GetObject())) canvases.push_back(c);
    // By sort order, ties in the order the objects were made (the engine's object order).
    // Insertion sort: it allocates nothing, and there are a handful of canvases.
    const auto below = [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->GetObject().Serial() < b->GetObject().Serial();
    };
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t j = i; j > 0 && below(canvases[j], canvases[j - 1]); --j)
            std::swap(canvases[j - 1], canvases[j]);
}

void UiSystem::Track(Canvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end())
        canvases_.push_back(&canvas);
}
void UiSystem::Untrack(Canvas& canvas) {
    std::erase(canvases_, &canvas);
}

Object* UiSystem::TopmostAt(const std::vector<Canvas*>& canvases, Vec2 point) const {
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        const Canvas& canvas = **it;
        const Screen& s = canvas.GetObject().GetEngine().Screen();
        const PixelRect screen{0.0f, 0.0f, float(s.width), float(s.height)};
        const HitWalk walk{point, canvas.ScaleFactor(), screen};
        if (Object* hit = TopmostIn(canvas.GetObject(), screen, walk)) return hit;
    }
    return nullptr;
}

Object* UiSystem::HitTest(Engine& engine, Vec2 point) const {
    if (!canvasesFresh_) {
        CollectCanvases(engine, canvasWalk_);
        // The keys' step changes no layer, so its tests share one list.
        canvasesFresh_ = steppingKeys_;
    }
    return TopmostAt(canvasWalk_, point);
}

Selectable* UiSystem::ControlAt(Engine& engine, Vec2 point) const {
    return OwnerOf(HitTest(engine, point));
}

bool UiSystem::Reaches(Engine& engine, const Object& object) const {
    if (!object.ActiveInHierarchy() || open_.Get()) return false;
    Object* hit = HitTest(engine, engine.ScreenPointOf(object));
    if (const Selectable* own = object.GetComponent<Selectable>())
        return own->IsActiveAndEnabled() && own->interactable && OwnerOf(hit) == own;
    // An element that lets fingers through (a stick's panel): anything that catches one there
    // covers it.
    for (const Object* o = hit; o; o = o->Parent())
        if (o == &object) return true;
    return hit == nullptr;
}

void UiSystem::Track(KeyTouch& key) {
    if (std::find(keys_.begin(), keys_.end(), &key) == keys_.end()) keys_.push_back(&key);
}
void UiSystem::Untrack(KeyTouch& key) {
    std::erase(keys_, &key);
}

// ---------------------------------------------------------------------------------------------
// Fingers

void UiSystem::UiEventsPhase(Engine& engine) {
    UpdateLayout(engine);
    CloseListIfGone();
    // A copy: handlers run in between and must not change what this tick's fingers did. Keys'
    // virtual fingers press controls too.
    const std::vector<Touch> touches = engine.Input().Pointers();
    // A finger that left the list without ending lets go of what it held.
    for (size_t i = 0; i < presses_.size();) {
        const int id = presses_[i].fingerId;
        const bool present = std::any_of(touches.begin(), touches.end(),
                                         [id](const Touch& t) { return t.fingerId == id; });
        if (present) {
            ++i;
            continue;
        }
        const Press p = presses_[i];
        presses_.erase(presses_.begin() + std::ptrdiff_t(i));
        Release(engine, p, Vec2(0.0f), false);
    }
    for (const Touch& t : touches) {
        switch (t.phase) {
            case TouchPhase::Began:
                Begin(engine, t);
                break;
            case TouchPhase::Moved:
                Move(engine, t);
                break;
            case TouchPhase::Ended:
                Finish(engine, t, true);
                break;
            case TouchPhase::Cancelled:
                Finish(engine, t, false);
                break;
            case TouchPhase::Stationary:
                break;
        }
    }
    // Then the keys, on the controls as this tick's fingers left them and before any per-frame
    // step: their fingers arrive with the next tick's input.
    steppingKeys_ = true;
    keyWalk_.assign(keys_.begin(), keys_.end());  // a step may switch another one off
    for (KeyTouch* k : keyWalk_)
        if (std::find(keys_.begin(), keys_.end(), k) != keys_.end())
            engine.Guard(*k, "Step", [this, k] { k->Step(*this); });
    steppingKeys_ = false;
    canvasesFresh_ = false;
}

bool UiSystem::KeyFingerOf(const Selectable& control, int fingerId) {
    const KeyTouch* k = control.GetObject().GetComponent<KeyTouch>();
    return k && k->IsActiveAndEnabled() && k->Finger() == fingerId;
}

void UiSystem::Begin(Engine& engine, const Touch& t) {
    // The input never begins a finger twice; should it, the old press lets go first.
    Finish(engine, t, false);
    // An open list covers everything: keys leave it to fingers and the menus' focus.
    if (t.keyFinger && open_.Get()) return;
    if (Dropdown* d = open_.Get()) {
        // An open list takes every new finger: its rows, or the "close it" area around it.
        Press p;
        p.fingerId = t.fingerId;
        p.list = d;
        const int row = ListRowAt(*d, t.position);
        p.kind = row == -1 ? PressKind::Blocker : PressKind::ListRow;
        p.row = row >= 0 ? row : -1;
        presses_.push_back(p);
        return;
    }
    Selectable* control = ControlAt(engine, t.position);
    if (!control || !control->interactable) return;  // caught, but nothing to tell
    // A key's finger presses its own control, and only where nothing lies over it: never
    // whatever else happens to be at that point.
    if (t.keyFinger && !KeyFingerOf(*control, t.fingerId)) return;
    Press p;
    p.fingerId = t.fingerId;
    p.control = control;
    presses_.push_back(p);
    ++control->fingersDown_;
    ++control->fingersOver_;
    control->pressed = true;
    control->HandlePress(t.position, control->fingersDown_ == 1);
}

void UiSystem::Move(Engine& engine, const Touch& t) {
    auto it = std::find_if(presses_.begin(), presses_.end(),
                           [&](const Press& p) { return p.fingerId == t.fingerId; });
    if (it == presses_.end()) return;
    if (it->kind == PressKind::ListRow) {
        if (Dropdown* d = it->list.Get())
            it->over = it->row >= 0 && ListRowAt(*d, t.position) == it->row;
        return;
    }
    if (it->kind != PressKind::Control) return;
    Selectable* control = it->control.Get();
    if (!control) return;
    const bool over = ControlAt(engine, t.position) == control;
    if (over != it->over) {
        control->fingersOver_ = std::max(0, control->fingersOver_ + (over ? 1 : -1));
        it->over = over;
    }
    if (control->interactable && control->IsActiveAndEnabled()) control->HandleDrag(t.position);
}

void UiSystem::Finish(Engine& engine, const Touch& t, bool lifted) {
    auto it = std::find_if(presses_.begin(), presses_.end(),
                           [&](const Press& p) { return p.fingerId == t.fingerId; });
    if (it == presses_.end()) return;
    const Press p = *it;
    presses_.erase(it);
    Release(engine, p, t.position, lifted);
}

void UiSystem::Release(Engine& engine, const Press& p, Vec2 point, bool lifted) {
    switch (p.kind) {
        case PressKind::Control: {
            Selectable* control = p.control.Get();
            if (!control) return;
            control->fingersDown_ = std::max(0, control->fingersDown_ - 1);
            if (p.over) control->fingersOver_ = std::max(0, control->fingersOver_ - 1);
            if (control->fingersDown_ > 0) return;  // another finger still holds it
            control->pressed = false;
            const bool click = lifted && control->interactable && control->IsActiveAndEnabled() &&
                               ControlAt(engine, point) == control;
            // Pointer up reaches a control that was hidden while held, so nothing stays held.
            control->HandleRelease();
            if (click) control->HandleClick();
            return;
        }
        case PressKind::ListRow: {
            Dropdown* d = p.list.Get();
            if (!lifted || !d || open_.Get() != d || p.row < 0) return;
            if (ListRowAt(*d, point) != p.row) return;
            CloseList();
            d->SetValue(p.row);
            return;
        }
        case PressKind::Blocker:
            if (lifted && p.list.Get() && open_.Get() == p.list.Get()) CloseList();
            return;
    }
}

void UiSystem::ObjectDestroyed(Object& object) {
    std::erase_if(presses_, [&](const Press& p) {
        const Selectable* c = p.control.Get();
        const Dropdown* d = p.list.Get();
        return (c && &c->GetObject() == &object) || (d && &d->GetObject() == &object);
    });
    if (const Dropdown* d = open_.Get(); d && &d->GetObject() == &object) open_.Reset();
}

// ---------------------------------------------------------------------------------------------
// Drop-down lists

void UiSystem::OpenList(Dropdown& dropdown) {
    if (open_.Get() == &dropdown) return;
    CloseList();
    open_ = &dropdown;
    dropdown.expanded = true;
}

void UiSystem::CloseList() {
    if (Dropdown* d = open_.Get()) d->expanded = false;
    open_.Reset();
}

Dropdown* UiSystem::OpenDropdown() const {
    return open_.Get();
}

void UiSystem::CloseListIfGone() {
    Dropdown* d = open_.Get();
    if (d && !d->IsActiveAndEnabled()) CloseList();
}

UiSystem::ListGeometry UiSystem::ListOf(const Dropdown& dropdown) {
    ListGeometry g;
    const UiRect* rect = dropdown.GetComponent<UiRect>();
    const PixelRect c = rect ? rect->Rect() : PixelRect{};
    const float screenHeight = float(dropdown.GetObject().GetEngine().Screen().height);
    // Canvas units, like the field: a row is as easy to hit as the field that opened it.
    const float s = rect ? rect->Scale() : 1.0f;
    const float gap = 4.0f * s, pad = 6.0f * s;
    g.rows = int(dropdown.options.size());
    g.rowHeight = c.height > 0.0f ? std::clamp(c.height, 28.0f * s, 96.0f * s) : 40.0f;
    const float h = float(g.rows) * g.rowHeight + 2.0f * pad;
    const float w = std::max(c.width, 80.0f * s);
    float bottom = c.y - gap - h;
    if (bottom < 0.0f) {
        const float aboveBottom = c.y + c.height + gap;
        const bool fitsAbove = aboveBottom + h <= screenHeight;
        const bool moreRoomAbove = screenHeight - (c.y + c.height) > c.y;
        if (fitsAbove || moreRoomAbove) bottom = aboveBottom;
    }
    g.panel = {c.x, bottom, w, h};
    g.firstRowTop = bottom + h - pad;
    return g;
}

int UiSystem::ListRowAt(const Dropdown& dropdown, Vec2 point) {
    const ListGeometry g = ListOf(dropdown);
    const PixelRect& p = g.panel;
    if (point.x < p.x || point.x > p.x + p.width || point.y < p.y || point.y > p.y + p.height)
        return -1;
    const float fromTop = g.firstRowTop - point.y;
    if (fromTop < 0.0f || g.rowHeight <= 0.0f) return -2;
    const int row = int(fromTop / g.rowHeight);
    return row < g.rows ? row : -2;
}

// ---------------------------------------------------------------------------------------------
// Layout and the per-tick tidy-up

void UiSystem::UpdateLayout(Engine& engine) {
    const Screen& s = engine.Screen();
    if (s.width == layoutWidth_ && s.height == layoutHeight_ && s.safe == layoutSafe_) return;
    // New insets on the same screen move everything already shown.
    const bool insetsMoved = !(s.safe == layoutSafe_);
    layoutWidth_ = s.width;
    layoutHeight_ = s.height;
    layoutSafe_ = s.safe;
    const Vec2 screen(float(s.width), float(s.height));
    // Parents first, so that children lay out in their parents' new rects.
    std::vector<Object*> stack;
    for (const auto& o : engine.Objects())
        if (!o->Parent()) stack.push_back(o.get());
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (Canvas* c = o->GetComponent<Canvas>()) c->ResetTransform();
        if (UiRect* r = o->GetComponent<UiRect>()) {
            const Vec2 was = r->LaidOutFor();
            // (0, 0): not yet shown; it lays itself out when it first appears.
            if (was != Vec2(0.0f) && (was != screen || insetsMoved)) r->Layout();
        }
        const std::vector<Object*>& children = o->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

void UiSystem::UpdateControls(Engine&) {
    CloseListIfGone();
    // Copies: a caption or fill change must not reach a list being walked. Kept from tick to
    // tick, so that a steady screen allocates nothing.
    sliderWalk_.assign(sliders_.begin(), sliders_.end());
    for (Slider* s : sliderWalk_)
        if (s->GetObject().ActiveInHierarchy()) s->UpdateVisuals();
    dropdownWalk_.assign(dropdowns_.begin(), dropdowns_.end());
    for (Dropdown* d : dropdownWalk_)
        if (d->GetObject().ActiveInHierarchy()) d->UpdateCaption();
}

void UiSystem::Track(Slider& slider) {
    if (std::find(sliders_.begin(), sliders_.end(), &slider) == sliders_.end())
        sliders_.push_back(&slider);
}
void UiSystem::Untrack(Slider& slider) {
    std::erase(sliders_, &slider);
}
void UiSystem::Track(Dropdown& dropdown) {
    if (std::find(dropdowns_.begin(), dropdowns_.end(), &dropdown) == dropdowns_.end())
        dropdowns_.push_back(&dropdown);
}
void UiSystem::Untrack(Dropdown& dropdown) {
    std::erase(dropdowns_, &dropdown);
}

void UiSystem::EndOfTick(Engine& engine) {
    // Also without drawing, so that dumps show the same fills whether or not a picture was taken.
    UpdateLayout(engine);
    UpdateControls(engine);
}

bool UiSystem::ScreenPointOf(const Object& object, Vec2& point) const {
    Engine& engine = object.GetEngine();
    // A resize not yet followed by a tick: catch the layout up first, as the next tick would.
    // (The hook is const; the layout it updates belongs to the objects, not to this service.)
    const_cast<UiSystem*>(this)->UpdateLayout(engine);
    const Screen& s = engine.Screen();
    if (object.GetComponent<Canvas>()) {
        point = Vec2(float(s.width), float(s.height)) * 0.5f;
        return true;
    }
    const UiRect* rect = object.GetComponent<UiRect>();
    if (!rect) return false;
    if (rect->LaidOutFor() == Vec2(0.0f)) {
        point = rect->LayoutPoint();  // not shown yet: where it will appear
    } else {
        const Vec3 p = object.Position();
        point = Vec2(p.x, p.y);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Services

void UiSystem::SetRenderer(Renderer* renderer) {
    renderer_ = renderer;
    textures_.SetRenderer(renderer);
}

void UiSystem::ReleaseTextures() {
    textures_.Release();
}

void UiSystem::SetFonts(std::shared_ptr<FontLibrary> fonts) {
    fonts_ = std::move(fonts);
}

FontLibrary& UiSystem::Fonts() {
    if (!fonts_) fonts_ = std::make_shared<FontLibrary>();
    return *fonts_;
}

}  // namespace zorvi
