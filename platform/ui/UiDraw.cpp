// The draw list of the user interface: plain quads and texts, no GPU needed.
#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace zorvi {

// Lives for one AppendDrawList call and only refers to the engine and frame, so it must not be
// kept. The folder is built once here instead of for each image.
struct UiSystem::DrawContext {
    Engine& engine;
    RenderFrame& frame;
    std::string textureFolder;
};

namespace {
// Written so that a NaN width or height also counts as not visible.
bool Visible(const PixelRect& r) {
    return r.width > 0.0f && r.height > 0.0f;
}

// The size stops at zero when the rim is thicker than the rect: a height of 2 inset by 1.5 gives
// 0, not -1.
PixelRect Inset(const PixelRect& r, float by) {
    return {r.x + by, r.y + by, std::max(0.0f, r.width - 2 * by),
            std::max(0.0f, r.height - 2 * by)};
}

// Relies on TextAlignment listing its values row by row, left to right, from the top. MiddleRight
// is 5: 5 % 3 = 2 gives Right and 5 / 3 = 1 gives Middle. Reordering the enum would break this.
void Align(TextAlignment a, HAlign& h, VAlign& v) {
    const int i = int(a);
    h = i % 3 == 0 ? HAlign::Left : i % 3 == 1 ? HAlign::Centre : HAlign::Right;
    v = i / 3 == 0 ? VAlign::Top : i / 3 == 1 ? VAlign::Middle : VAlign::Bottom;
}

void AddCircle(RenderFrame& frame, Vec2 centre, float diameter, const Vec4& colour) {
    UiQuad& q = frame.AddQuad(
        {centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter}, colour);
    q.circle = true;
}

// Pixels per canvas unit of a control: the built-in parts' sizes are canvas units, so they grow
// with the screen like the control's own rect.
float ScaleOf(const Component& control) {
    const UiRect* rect = control.GetComponent<UiRect>();
    return rect ? rect->Scale() : 1.0f;
}

// Text size for built-in captions and list rows of a field of this height.
float FieldFontSize(const Dropdown& d, float height) {
    if (const Text* caption = d.Caption()) return caption->DrawnFontSize();
    const float s = ScaleOf(d);
    // Half the field's height, held between 10 and 24 canvas units: at scale 1 a height of 40
    // gives 20, 60 gives 24 and 16 gives 10.
    return std::min(theme::kFontSize * s, std::max(10.0f * s, height * 0.5f));
}
}  // namespace

// Layout and controls are brought up to date before anything is drawn, since the drawing reads
// their rects and values. The open list is added after all canvases so that it lies over them.
void UiSystem::AppendDrawList(Engine& engine, RenderFrame& frame) {
    UpdateLayout(engine);
    UpdateControls(engine);
    DrawContext ctx{engine, frame, engine.Config().assetsDir + "/textures"};
    for (Canvas* canvas : ActiveCanvases(engine)) DrawTree(ctx, canvas->GetObject());
    if (const Dropdown* d = open_.Get()) DrawList(ctx, *d);
}

// An inactive object hides its whole subtree. One without a UiRect draws nothing itself, but its
// children are still visited, after their parent and so on top of it.
void UiSystem::DrawTree(DrawContext& ctx, Object& object) {
    if (!object.ActiveSelf()) return;
    if (const UiRect* rect = object.GetComponent<UiRect>()) DrawElement(ctx, object, *rect);
    for (Object* child : object.Children()) DrawTree(ctx, *child);
}

void UiSystem::DrawElement(DrawContext& ctx, Object& object, const UiRect& rectComponent) {
    const PixelRect rect = rectComponent.Rect();
    const Selectable* control = nullptr;
    // The first enabled Selectable decides both the tint and which built-in look is drawn; with
    // none, the tint is white and changes nothing.
    for (const Selectable* s : object.GetComponents<Selectable>())
        if (s->Enabled()) {
            control = s;
            break;
        }
    const Vec4 tint = control ? control->Tint() : Vec4(1.0f);
    const Image* image = object.GetComponent<Image>();
    const bool imageOn = image && image->Enabled();
    if (imageOn) DrawImage(ctx, *image, rect, tint);
    // A dynamic_cast of a null control gives null, so an object without a control needs no
    // separate test.
    const auto* dropdown = dynamic_cast<const Dropdown*>(control);
    const auto* slider = dynamic_cast<const Slider*>(control);
    // An enabled Image takes the place of the built-in field, but the caption and arrow below are
    // still added.
    if (dropdown && !imageOn) DrawBuiltInField(ctx, rect, tint, ScaleOf(*dropdown));
    if (slider && slider->UsesBuiltInLook()) DrawBuiltInSlider(ctx, *slider);
    if (const Text* text = object.GetComponent<Text>(); text && text->Enabled())
        DrawText(ctx, *text, rect);
    if (dropdown) DrawDropdownParts(ctx, *dropdown, rect);
}

void UiSystem::DrawImage(DrawContext& ctx, const Image& image, const PixelRect& rect,
                         const Vec4& tint) {
    const Vec4 colour = image.colour * tint;
    // The negated test also drops a NaN alpha. Leaving here means the texture of an invisible
    // image is not requested, so its file is not read on its account.
    if (!(colour.a > 0.0f) || !Visible(rect)) return;
    const bool rounded = image.shape == ImageShape::Rounded && std::isfinite(image.cornerRadius);
    const UiRect* own = image.GetComponent<UiRect>();
    // cornerRadius is in canvas units: 12 at scale 2 becomes 24 pixels.
    const float radius =
        rounded ? std::max(0.0f, image.cornerRadius) * (own ? own->Scale() : 1.0f) : 0.0f;
    UiQuad& q = ctx.frame.AddQuad(rect, colour, radius);
    q.circle = image.shape == ImageShape::Circle;
    // A handle of 0, from a file that failed or with no renderer attached, leaves the quad in its
    // flat colour.
    if (!image.texture.empty())
        q.texture = textures_.Handle(ctx.textureFolder, image.texture, renderer_, ctx.engine.Log());
}

void UiSystem::DrawText(DrawContext& ctx, const Text& text, const PixelRect& rect) {
    // A fully transparent text draws no shadow either.
    if (text.text.empty() || !(text.colour.a > 0.0f)) return;
    const float size = text.DrawnFontSize();
    if (!(size > 0.0f) || !std::isfinite(size)) return;
    HAlign h;
    VAlign v;
    Align(text.alignment, h, v);
    if (text.shadowColour.a > 0.0f) {
        // A fourteenth of the size in whole pixels, at least 1: size 24 gives 2 and size 10 gives
        // 1. Screen y grows upwards, so subtracting it moves the shadow down. It is added before
        // the text to lie beneath it.
        const float off = std::max(1.0f, std::round(size / 14.0f));
        UiText& s =
            ctx.frame.AddText(text.text, {rect.x + off, rect.y - off, rect.width, rect.height},
                              size, text.shadowColour, h, v);
        s.bold = text.bold;
        s.wrap = text.wrap;
    }
    UiText& t = ctx.frame.AddText(text.text, rect, size, text.colour, h, v);
    t.bold = text.bold;
    t.wrap = text.wrap;
}

void UiSystem::DrawBuiltInSlider(DrawContext& ctx, const Slider& slider) {
    const PixelRect track = slider.TrackRect();
    if (!Visible(track)) return;
    const float t = slider.NormalizedValue();
    // Half the height as radius makes the ends of the track and fill round.
    const float radius = track.height * 0.5f;
    ctx.frame.AddQuad(track, theme::kTrack, radius);
    Vec4 fill = theme::kAccent;
    if (!slider.interactable) fill.a *= 0.75f;
    if (t > 0.0f)
        ctx.frame.AddQuad({track.x, track.y, track.width * t, track.height}, fill, radius);
    if (!slider.interactable) return;  // a read-only slider is a progress bar: no knob
    const float d = slider.BuiltInKnobDiameter();
    const float s = slider.CanvasScale();
    // The knob's centre sits at the end of the fill: on a track 200 wide, a value of 0.25 fills 50
    // pixels and centres the knob 50 from the left.
    const Vec2 c(track.x + track.width * t, track.y + radius);
    // Three stacked circles make the knob: a shadow slightly larger and lower, the edge at full
    // diameter, then a face 3 units smaller, which leaves a rim of 1.5 units all round.
    AddCircle(ctx.frame, c + Vec2(0.0f, -1.5f * s), d + 2.0f * s, theme::kShadow);
    AddCircle(ctx.frame, c, d, theme::kEdge);
    AddCircle(ctx.frame, c, d - 3.0f * s,
              slider.IsPressedOver() ? theme::kSelectedRow : theme::kSurface);
}

void UiSystem::DrawBuiltInField(DrawContext& ctx, const PixelRect& rect, const Vec4& tint,
                                float scale) {
    if (!Visible(rect)) return;
    // Capped at half the height, so a field 20 pixels high gets a radius of at most 10.
    const float r = std::min(theme::kCornerRadius * scale, rect.height * 0.5f);
    const float edge = 1.5f * scale;
    ctx.frame.AddQuad(rect, theme::kEdge * tint, r);
    // Painted over the edge-coloured quad, so only a rim of 1.5 units of it shows. Taking the rim
    // off the radius too keeps both curves parallel.
    ctx.frame.AddQuad(Inset(rect, edge), theme::kSurface * tint, std::max(0.0f, r - edge));
}

void UiSystem::DrawDropdownParts(DrawContext& ctx, const Dropdown& dropdown,
                                 const PixelRect& rect) {
    if (!Visible(rect)) return;
    const float s = ScaleOf(dropdown);
    // As wide as the field is high, up to 40% of its width: a 200 by 50 field gives 50, a 100 by
    // 50 one gives 40.
    const float arrowWidth = dropdown.showArrow ? std::min(rect.height, rect.width * 0.4f) : 0.0f;
    // A Caption is a Text that carries its own string, so the selected option is written here only
    // without one.
    if (!dropdown.Caption()) {
        const std::string shown = dropdown.SelectedOption();
        if (!shown.empty()) {
            const float padding = theme::kPadding * s;
            const PixelRect box{rect.x + padding, rect.y,
                                std::max(0.0f, rect.width - padding - arrowWidth), rect.height};
            UiText& t = ctx.frame.AddText(shown, box, FieldFontSize(dropdown, rect.height),
                                          theme::kText, HAlign::Left, VAlign::Middle);
            t.wrap = false;
        }
    }
    if (dropdown.showArrow) {
        // The box stops at 85% of the arrow's space, which moves the centred arrow a little away
        // from the right edge.
        const PixelRect box{rect.x + rect.width - arrowWidth, rect.y, arrowWidth * 0.85f,
                            rect.height};
        const float size = std::clamp(rect.height * 0.32f, 8.0f * s, 18.0f * s);
        ctx.frame.AddText(dropdown.IsExpanded() ? "\xE2\x96\xB2" : "\xE2\x96\xBC", box, size,
                          theme::kTextMuted, HAlign::Centre, VAlign::Middle);
    }
}

void UiSystem::DrawList(DrawContext& ctx, const Dropdown& dropdown) {
    const ListGeometry g = ListOf(dropdown);
    const PixelRect& p = g.panel;
    if (!Visible(p)) return;
    RenderFrame& f = ctx.frame;
    const float s = ScaleOf(dropdown);
    const float corner = theme::kCornerRadius * s, edge = 1.5f * s, inset = 4.0f * s;
    // The shadow sticks out one unit left and right and three below, while its top stays one unit
    // under the panel's top.
    f.AddQuad({p.x - s, p.y - 3.0f * s, p.width + 2.0f * s, p.height + 2.0f * s}, theme::kShadow,
              corner);
    f.AddQuad(p, theme::kEdge, corner);
    // kSurface is slightly see-through; alpha is forced to 1 so that the edge colour beneath does
    // not tint the list.
    f.AddQuad(Inset(p, edge), Vec4(Vec3(theme::kSurface), 1.0f), corner - edge);
    const float fontSize = FieldFontSize(dropdown, g.rowHeight);
    const float checkWidth = g.rowHeight * 0.8f;
    for (int i = 0; i < g.rows; ++i) {
        // Rows count down from the top while y is a row's lower edge: with a top of 300 and rows
        // of 40, row 0 starts at 260 and row 1 at 220.
        const PixelRect row{p.x + inset, g.firstRowTop - float(i + 1) * g.rowHeight,
                            p.width - 2.0f * inset, g.rowHeight};
        const bool selected = i == dropdown.value;
        // Several fingers may be down, so every press is checked. A row lights up only while its
        // finger is still over it and the press belongs to this list.
        const bool pressed = std::any_of(presses_.begin(), presses_.end(), [&](const Press& pr) {
            return pr.kind == PressKind::ListRow && pr.row == i && pr.over &&
                   pr.list.Get() == &dropdown;
        });
        // The pressed colour wins over the selected one, but a selected row keeps its bold text
        // and check mark.
        if (pressed)
            f.AddQuad(row, theme::kPressedRow, 8.0f * s);
        else if (selected)
            f.AddQuad(row, theme::kSelectedRow, 8.0f * s);
        const float padding = theme::kPadding * s;
        // Taking the inset off again puts the label 14 units from the panel's edge, not 18. Its
        // width leaves the column on the right free for the check mark, on unselected rows too, so
        // labels end at the same place.
        const PixelRect label{row.x + padding - inset, row.y,
                              std::max(0.0f, row.width - padding - checkWidth), row.height};
        UiText& t = f.AddText(dropdown.options[size_t(i)], label, fontSize, theme::kText,
                              HAlign::Left, VAlign::Middle);
        t.wrap = false;
        t.bold = selected;
        if (selected) {
            UiText& check = f.AddText(
                "\xE2\x9C\x93", {row.x + row.width - checkWidth, row.y, checkWidth, row.height},
                fontSize, theme::kAccent, HAlign::Centre, VAlign::Middle);
            check.bold = true;
        }
    }
}

}  // namespace zorvi
