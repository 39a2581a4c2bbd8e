// The user-interface service: layout, finger dispatch to controls, and the UI's draw list.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/RenderFrame.h"
#include "platform/ui/TextureCache.h"

namespace zorvi {

class Canvas;
class Dropdown;
class UiRect;
class FontLibrary;
class Image;
class KeyTouch;
class Renderer;
class Selectable;
class Slider;
class Text;

/// Runs the user interface of every active Canvas.
///
/// - User-interface events step: every touch of the tick, in touch order. Began: the topmost
///   element under the finger that catches fingers (an open drop-down list above all, then
///   canvases by sort order, later siblings and deeper elements on top) presses the control that
///   owns it (on the element or its nearest ancestor). Moved: drags sliders. Ended: releases it,
///   and clicks if the finger is still over it. Cancelled (or vanished): releases, no click.
///   Then the keys' virtual fingers (KeyTouch) take their step; such a finger presses only the
///   control its key is bound to, and only where that control is the one on top.
/// - Layout: elements are placed when they first appear and again when the screen size changes.
/// - Drawing: AppendDrawList adds quads and texts, canvases by sort order, each in tree order.
class UiSystem : public Subsystem {
public:
    /// A service with its own fonts and no renderer.
    UiSystem();
    ~UiSystem() override;

    /// Lays out after a resize, then dispatches this tick's touches to the controls.
    void UiEventsPhase(Engine& engine) override;
    /// Lays out after a resize and brings slider fills and drop-down captions up to date.
    void EndOfTick(Engine& engine) override;
    /// Forgets presses and the open list that belong to a destroyed object.
    void ObjectDestroyed(Object& object) override;
    /// The centre of the object's UiRect (the screen's centre for a Canvas).
    bool ScreenPointOf(const Object& object, Vec2& point) const override;

    /// Appends the picture of every active canvas, then any open drop-down list, to `frame.ui`.
    /// Needs no GPU; textures are uploaded only when a renderer is attached.
    void AppendDrawList(Engine& engine, RenderFrame& frame);
    /// The renderer that receives textures; null for none. Handles of a previous one are dropped.
    void SetRenderer(Renderer* renderer);
    /// Frees the textures uploaded to the current renderer (call before it goes).
    void ReleaseTextures();
    /// Shares the fonts with the renderer, so measuring and drawing agree; null: its own.
    void SetFonts(std::shared_ptr<FontLibrary> fonts);
    /// The fonts that texts are measured with.
    FontLibrary& Fonts();

    /// Active canvases (outermost ones only) in drawing order.
    std::vector<Canvas*> ActiveCanvases(Engine& engine) const;
    /// The topmost element under a screen point that catches fingers, or null.
    Object* HitTest(Engine& engine, Vec2 point) const;
    /// The enabled control that owns the topmost element under a point, or null.
    Selectable* ControlAt(Engine& engine, Vec2 point) const;
    /// Whether a finger on the object's centre would reach it now: the object is shown, its
    /// control (if it has one) takes fingers and owns what lies on top there, nothing else
    /// catches fingers there, and no drop-down list is open.
    bool Reaches(Engine& engine, const Object& object) const;
    /// Lays out again whatever was laid out for another screen size.
    void UpdateLayout(Engine& engine);
    /// Sizes slider fills and writes drop-down captions for the current values.
    void UpdateControls(Engine& engine);

    /// The live sliders and drop-downs, kept by the controls themselves as they come and go, so
    /// that the per-tick tidy-up does not scan every component.
    void Track(Slider& slider);
    void Untrack(Slider& slider);
    void Track(Dropdown& dropdown);
    void Untrack(Dropdown& dropdown);

    /// The enabled canvases on active objects, kept by the canvases themselves, so that a
    /// finger's hit test does not search every object for them.
    void Track(Canvas& canvas);
    void Untrack(Canvas& canvas);

    /// The keys' virtual fingers that are switched on; each takes its step in the events step,
    /// after this tick's fingers.
    void Track(KeyTouch& key);
    void Untrack(KeyTouch& key);

    /// Opens a drop-down's list (closing any other).
    void OpenList(Dropdown& dropdown);
    /// Closes the open drop-down list, if any.
    void CloseList();
    /// The drop-down whose list is open, or null.
    Dropdown* OpenDropdown() const;

    /// Where an open drop-down list lies.
    struct ListGeometry {
        PixelRect panel;        // the whole list, padding included
        float rowHeight = 0;    // pixels per option
        float firstRowTop = 0;  // top edge of the first option
        int rows = 0;           // options
    };
    /// The list of a drop-down: below it, or above it when there is no room below.
    static ListGeometry ListOf(const Dropdown& dropdown);
    /// The option under a point: its index, -1 outside the list, -2 on the list's padding.
    static int ListRowAt(const Dropdown& dropdown, Vec2 point);

private:
    enum class PressKind { Control, ListRow, Blocker };
    struct Press {
        int fingerId = -1;
        PressKind kind = PressKind::Control;
        Ref<Selectable> control;  // Control: the pressed control
        Ref<Dropdown> list;       // ListRow, Blocker: the drop-down whose list was open
        int row = -1;             // ListRow: the option pressed (-1 for the padding)
        bool over = true;         // whether the finger is over what it pressed
    };
    struct DrawContext;

    void CollectCanvases(Engine& engine, std::vector<Canvas*>& canvases) const;
    Object* TopmostAt(const std::vector<Canvas*>& canvases, Vec2 point) const;
    /// Whether the finger is the virtual one of a key bound to that control.
    static bool KeyFingerOf(const Selectable& control, int fingerId);
    void Begin(Engine& engine, const Touch& touch);
    void Move(Engine& engine, const Touch& touch);
    void Finish(Engine& engine, const Touch& touch, bool lifted);
    void Release(Engine& engine, const Press& press, Vec2 point, bool lifted);
    void CloseListIfGone();

    void DrawTree(DrawContext& ctx, Object& object);
    void DrawElement(DrawContext& ctx, Object& object, const UiRect& rect);
    void DrawImage(DrawContext& ctx, const Image& image, const PixelRect& rect, const Vec4& tint);
    void DrawText(DrawContext& ctx, const Text& text, const PixelRect& rect);
    void DrawBuiltInSlider(DrawContext& ctx, const Slider& slider);
    void DrawBuiltInField(DrawContext& ctx, const PixelRect& rect, const Vec4& tint, float scale);
    void DrawDropdownParts(DrawContext& ctx, const Dropdown& dropdown, const PixelRect& rect);
    void DrawList(DrawContext& ctx, const Dropdown& dropdown);

    std::vector<Press> presses_;
    std::vector<Canvas*> canvases_;  // in no order
    std::vector<Slider*> sliders_;
    std::vector<Dropdown*> dropdowns_;
    std::vector<Slider*> sliderWalk_;  // scratch of UpdateControls
    std::vector<Dropdown*> dropdownWalk_;
    std::vector<KeyTouch*> keys_;
    std::vector<KeyTouch*> keyWalk_;           // scratch of the keys' step
    mutable std::vector<Canvas*> canvasWalk_;  // scratch of HitTest and Reaches
    bool steppingKeys_ = false;
    mutable bool canvasesFresh_ = false;  // canvasWalk_ holds the canvases of this keys' step
    Ref<Dropdown> open_;
    int layoutWidth_ = 0, layoutHeight_ = 0;
    SafeInsets layoutSafe_;
    std::shared_ptr<FontLibrary> fonts_;
    Renderer* renderer_ = nullptr;
    TextureCache textures_;
};

/// Makes the user-interface components known by their data-file names: Canvas, UiRect, Image,
/// Text, Button, Slider, Dropdown.
void RegisterUiTypes(TypeRegistry& types);

}  // namespace zorvi
