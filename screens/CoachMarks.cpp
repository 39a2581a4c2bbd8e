/*
 * Shows hints beside the on-screen controls until each control has been used or enough play time
 * has passed. The marks already dealt with are one set of bits, read from the stored preferences
 * in Awake and written back by Update when it grows. Each Update first settles which marks are
 * over, then shows or hides them, and lays out those showing from their controls' current rects. A
 * separate button clears the stored set so that the marks come back.
 */
#include "screens/CoachMarks.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioManager.h"
#include "input/ControlLayout.h"

namespace zorvi {

namespace coach {
// A use that is not listed gives 0, a mark with no bit: it can't be stored as seen, and only play
// time ends it.
int BitOf(const std::string& use) {
    if (use == "move") return kMove;
    if (use == "look") return kLook;
    if (use == "shoot") return kShoot;
    if (use == "kick") return kKick;
    return 0;
}

// A value outside 0 to kAll counts as nothing seen. The stored value itself is not corrected here.
int Seen(GameContext& game) {
    const int stored = Prefs::Of(game).GetInt(kKey, 0);
    if (stored >= 0 && stored <= kAll) return stored;
    game.Log().Warning(std::string("stored \"") + kKey + "\" = " + std::to_string(stored) +
                       " is not a set of coach marks; showing them all");
    return 0;
}

// Clears only the stored value. A CoachMarks already running keeps its own `seen`, which it reads
// in Awake.
void Forget(GameContext& game) {
    Prefs::Of(game).SetInt(kKey, 0);
}
}  // namespace coach

void CoachMark::Describe(RecordBuilder<CoachMark>& r) {
    r.Public(ZF(use))
        .Public(ZF(targets))
        .Public(ZF(halos))
        .Public(ZF(caption))
        .Public(ZF(side))
        .Public(ZF(arrow))
        .Public(ZF(finger))
        .Public(ZF(drag));
}

ZORVI_DEFINE_COMPONENT(CoachMarks)
void CoachMarks::Describe(TypeBuilder<CoachMarks>& t) {
    t.Public(ZF(marks))
        .Public(ZF(hideWith))
        .Public(ZF(playSeconds))
        .Public(ZF(haloAlpha))
        .Private(ZF(uIButtonsManager))
        .Private(ZF(seen))
        .Private(ZF(played))
        .Private(ZF(clock));
}

namespace {
// The glows grow this much round their controls, in canvas units.
constexpr float kHaloMargin = 14;
// Between a mark's parts and its controls, in canvas units.
constexpr float kGap = 6;

// 0 to 1 and back once a period: the marks' motion, with no library trigonometry.
float Wave(float t, float period) {
    // The fraction of the period gone by: at t 0.3 with period 1.2, f is 0.25 and the result 0.5.
    const float f = t / period - std::floor(t / period);
    return f < 0.5f ? 2 * f : 2 - 2 * f;
}

Vec2 Centre(const PixelRect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Puts an element's centre at `centre`, kept on the screen.
void PutCentre(Object& o, Vec2 centre) {
    const UiRect* rect = o.GetComponent<UiRect>();
    if (!rect) return;
    const Screen& screen = o.Game().Screen();
    const Vec2 size = rect->Size();
    // An element larger than the screen would put the upper bound below the lower one, which
    // std::clamp does not allow; std::max prevents that.
    const float right = std::max(size.x / 2, float(screen.width) - size.x / 2);
    const float top = std::max(size.y / 2, float(screen.height) - size.y / 2);
    centre.x = std::clamp(centre.x, size.x / 2, right);
    centre.y = std::clamp(centre.y, size.y / 2, top);
    const Vec2 pivot = rect->pivot;
    // The position set is that of the pivot, not the centre: a 100 by 40 element with pivot (0, 0)
    // goes 50 left of and 20 below its centre.
    const Vec2 at = centre + (pivot - Vec2(0.5f)) * size;
    o.SetPosition(Vec3(at.x, at.y, 0.0f));
}

// A missing part counts as zero size, so the layout in Place closes up around it.
Vec2 SizeOf(const ObjectRef& ref) {
    const Object* o = ref.Get();
    const UiRect* rect = o ? o->GetComponent<UiRect>() : nullptr;
    return rect ? rect->Size() : Vec2(0.0f);
}
}  // namespace

void CoachMarks::Awake() {
    // The marks already seen never show, not even in the scene's first frame.
    seen = coach::Seen(Game());
    for (const CoachMark& mark : marks) {
        const int bit = coach::BitOf(mark.use);
        if (!bit)
            Game().Log().Warning("coach mark \"" + mark.use +
                                 "\" names no control; it shows for the first seconds of play");
        // Only hides here; showing is left to Update, which also knows about covering panels.
        if (seen & bit) Show(mark, false);
    }
}

// The manager is looked up first because Update asks it which controls are in use. Calling Update
// here puts the marks in place without waiting for the next one.
void CoachMarks::Start() {
    uIButtonsManager = FindObjectOfType<UIButtonsManager>();
    Update();
}

void CoachMarks::Update() {
    // Real time, so the marks keep moving while game time stands still.
    clock += Time().RealDeltaTime();
    // The countdown and the pause stand still in game time, so only play counts.
    played += Time().DeltaTime();
    // Bits are only ever added. Once playSeconds is reached, each listed mark with a bit counts as
    // seen, used or not.
    int gone = seen;
    for (const CoachMark& mark : marks)
        if (Used(mark) || played >= playSeconds) gone |= coach::BitOf(mark.use);
    // Written only on a change, not on every tick.
    if (gone != seen) {
        seen = gone;
        Prefs::Of(Game()).SetInt(coach::kKey, seen);
    }
    bool covered = false;
    for (const ObjectRef& panel : hideWith)
        if (const Object* p = panel.Get(); p && p->ActiveInHierarchy()) covered = true;
    for (const CoachMark& mark : marks) {
        const int bit = coach::BitOf(mark.use);
        // A mark with a bit goes by `seen`; one without has only the play time to end it.
        const bool over = bit ? (seen & bit) != 0 : played >= playSeconds;
        // A covering panel hides a mark without counting it as seen, so it returns when the panel
        // closes.
        Show(mark, !over && !covered);
        if (!over && !covered) Place(mark);
    }
}

// Without a manager nothing counts as used, and the marks end by play time alone.
bool CoachMarks::Used(const CoachMark& mark) const {
    const UIButtonsManager* c = uIButtonsManager.Get();
    if (!c) return false;
    switch (coach::BitOf(mark.use)) {
        case coach::kMove:
            return c->vertiSimu != 0 || c->horiSimu != 0;
        case coach::kLook:
            return c->cameraJoystickX != 0 || c->cameraJoystickY != 0;
        case coach::kShoot:
            return c->shootButtonPressed;
        case coach::kKick:
            return c->smallKickButtonPressed || c->jumpKickButtonPressed ||
                   c->bigJumpKickButtonPressed;
        default:
            return false;
    }
}

void CoachMarks::Show(const CoachMark& mark, bool shown) {
    auto show = [shown](const ObjectRef& ref) {
        // SetActive is called only when the state differs, since Update comes through here for
        // each mark every time.
        if (Object* o = ref.Get(); o && o->ActiveSelf() != shown) o->SetActive(shown);
    };
    for (const ObjectRef& halo : mark.halos) show(halo);
    show(mark.caption);
    show(mark.arrow);
    show(mark.finger);
}

void CoachMarks::Place(const CoachMark& mark) {
    // Mirrored controls turn the marks' sides round with them, and the arrows that point across.
    const bool mirrored = controls::Mirrored(Game());
    // A mark for the "left" side is laid out on the right when the controls are mirrored. Any side
    // other than these two puts the mark above its controls.
    const bool left = mark.side == (mirrored ? "right" : "left");
    const bool right = mark.side == (mirrored ? "left" : "right");
    if (Object* a = mark.arrow.Get(); a && (left || right))
        if (Text* t = a->GetComponent<Text>()) {
            const char* glyph = left ? "\u25B6" : "\u25C0";
            // Only an arrow that already points across is turned; any other text in it is left
            // alone.
            if ((t->text == "\u25B6" || t->text == "\u25C0") && t->text != glyph) t->text = glyph;
        }
    // The targets as they lie on this screen, and the one the arrow points at: the nearest to
    // the caption's side.
    bool any = false;
    float scale = 1;
    PixelRect all{}, nearest{};
    for (const ObjectRef& t : mark.targets) {
        const Object* o = t.Get();
        const UiRect* rect = o ? o->GetComponent<UiRect>() : nullptr;
        if (!rect) continue;
        const PixelRect r = rect->Rect();
        const bool nearer = !any || (left    ? r.x < nearest.x
                                     : right ? r.x + r.width > nearest.x + nearest.width
                                             : r.y + r.height > nearest.y + nearest.height);
        if (!any) {
            all = r;
        } else {
            // The far edges are worked out before x and y move, because width and height are
            // measured from them.
            const float x1 = std::max(all.x + all.width, r.x + r.width);
            const float y1 = std::max(all.y + all.height, r.y + r.height);
            all.x = std::min(all.x, r.x), all.y = std::min(all.y, r.y);
            all.width = x1 - all.x, all.height = y1 - all.y;
        }
        if (nearer) nearest = r;
        scale = rect->Scale();
        any = true;
    }
    if (!any) return;
    // Swings between 0.45 of haloAlpha and the whole of it.
    const float pulse = haloAlpha * (0.45f + 0.55f * Wave(clock, 1.2f));
    // Halos pair with targets by index; extras in the longer list are skipped.
    for (size_t i = 0; i < mark.halos.size() && i < mark.targets.size(); ++i) {
        Object* halo = mark.halos[i].Get();
        const Object* target = mark.targets[i].Get();
        UiRect* rect = halo ? halo->GetComponent<UiRect>() : nullptr;
        const UiRect* of = target ? target->GetComponent<UiRect>() : nullptr;
        if (!rect || !of) continue;
        const PixelRect r = of->Rect();
        // The margin is turned into pixels with the halo's own scale: at scale 2 it adds 28 on
        // each side, 56 to the width.
        const float grow = kHaloMargin * rect->Scale();
        rect->CoverScreenRect({r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow});
        if (Image* image = halo->GetComponent<Image>(); image && image->colour.a != pulse)
            image->colour.a = pulse;
    }

    const Vec2 arrow = SizeOf(mark.arrow), caption = SizeOf(mark.caption);
    const float gap = kGap * scale;
    const Vec2 at = Centre(nearest);
    Vec2 arrowAt, captionAt;
    if (left || right) {
        // Laid outward from the controls: gap, arrow, caption. On the right with the edge at 300,
        // gap 12, arrow 40 and caption 200, the centres fall at 332 and 452.
        const float sign = left ? -1.0f : 1.0f;
        const float edge = sign > 0 ? all.x + all.width : all.x;
        arrowAt = {edge + sign * (gap + arrow.x / 2), at.y};
        captionAt = {edge + sign * (gap + arrow.x + caption.x / 2), at.y};
    } else {
        const float top = all.y + all.height;
        arrowAt = {at.x, top + gap + arrow.y / 2};
        captionAt = {at.x, top + gap + arrow.y + caption.y / 2};
    }
    if (Object* o = mark.arrow.Get()) PutCentre(*o, arrowAt);
    if (Object* o = mark.caption.Get()) PutCentre(*o, captionAt);

    // The finger starts at the centre of the first target, moves out by `drag` and comes back,
    // once every 1.4 s.
    if (Object* o = mark.finger.Get(); o && !mark.targets.empty())
        if (const Object* stick = mark.targets.front().Get())
            if (const UiRect* r = stick->GetComponent<UiRect>())
                PutCentre(*o, Centre(r->Rect()) + mark.drag * scale * Wave(clock, 1.4f));
}

ZORVI_DEFINE_COMPONENT(CoachMarksButton)
void CoachMarksButton::Describe(TypeBuilder<CoachMarksButton>& t) {
    t.Public(ZF(label)).Public(ZF(armedText));
    t.Method(ZM(ShowAgain));
}

void CoachMarksButton::Awake() {
    // The label changes if at least one mark is still to be shown, not only after a press.
    if (coach::Seen(Game()) == coach::kAll) return;
    if (Text* t = label.Get()) t->text = armedText;
}

void CoachMarksButton::ShowAgain() {
    coach::Forget(Game());
    if (Text* t = label.Get()) t->text = armedText;
    // The click is optional: with no AudioManager in the scene the marks are still reset.
    if (AudioManager* a = FindObjectOfType<AudioManager>()) a->Play("clickSound");
}

}  // namespace zorvi
