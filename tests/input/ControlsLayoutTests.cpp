// The play scene's controls, their labels and the score, and every scene's panels laid out on
// phones and tablets, from the smallest landscape phone to large and 4:3 screens.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "combat/ScoreBar.h"
#include "input/ControlLayout.h"
#include "input/UIButtonsManager.h"
#include "platform/core/Engine.h"
#include "platform/graphics/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "player/ZorviCtrl.h"
#include "screens/ValueLabel.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// A free finger is taken by a stick this close to its centre, in screen pixels at any size.
constexpr float kCaptureRadius = 150.0f;

struct ScreenSize {
    int width, height;
};
// Later panels join this table's scene by adding their roots to the list below.
const ScreenSize kScreens[] = {{800, 360},   {1024, 576},  {1280, 720}, {1600, 720}, {1920, 1080},
                               {2400, 1080}, {2560, 1080}, {1024, 768}, {800, 600},  {2048, 1536}};
const char* kLayers[] = {"/Canvas", "/Score Canvas"};
// Every capital letter readable on the smallest phone.
constexpr float kMinCapitalPixels = 12;

struct Control {
    std::string path;
    PixelRect rect;
    bool button = false;
};

// The top-level controls of a layer: its children that are shown, each with its whole rect.
// Joystick handles rest on their panels by design, so they are not counted as controls.
std::vector<Control> ControlsOf(Object& layer, const std::vector<Object*>& handles) {
    std::vector<Control> out;
    for (Object* child : layer.Children()) {
        const UiRect* rect = child->GetComponent<UiRect>();
        if (!rect || !child->ActiveInHierarchy()) continue;
        if (std::find(handles.begin(), handles.end(), child) != handles.end()) continue;
        out.push_back({child->Path(), rect->Rect(), child->GetComponent<Button>() != nullptr});
    }
    return out;
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

/// The height of a capital at the size the text is drawn, in screen pixels.
float CapitalPixels(Engine& engine, const Text& t) {
    const Font* font = engine.GetSubsystem<UiSystem>()->Fonts().GetFont(t.bold);
    if (!font) return 0;
    // Measured on a large glyph, so the rounding of its bitmap hardly counts.
    GlyphAtlas big(*font, FontLibrary::kMaxPixelSize);
    const float ratio = float(big.Get(U'H').height) / float(FontLibrary::kMaxPixelSize);
    return ratio * float(TextPixelSize(t.DrawnFontSize()));
}

// Every shown text under `o`.
void TextsOf(Object& o, std::vector<const Text*>& out) {
    if (!o.ActiveInHierarchy()) return;
    const Text* t = o.GetComponent<Text>();
    if (t && t->Enabled() && !t->text.empty() && o.GetComponent<UiRect>()) out.push_back(t);
    for (Object* child : o.Children()) TextsOf(*child, out);
}

float DistanceToRect(Vec2 p, const PixelRect& r) {
    const float x = std::clamp(p.x, r.x, r.x + r.width);
    const float y = std::clamp(p.y, r.y, r.y + r.height);
    return std::hypot(p.x - x, p.y - y);
}

// Everything a control draws: its own rect and those of the labels and captions on it.
void DrawnRects(const Object& o, std::vector<PixelRect>& out) {
    if (!o.ActiveInHierarchy()) return;
    if (const UiRect* r = o.GetComponent<UiRect>()) out.push_back(r->Rect());
    for (const Object* child : o.Children()) DrawnRects(*child, out);
}

// Where turrets stand as the camera starts: the screen height that level sight lines project
// to, from the rig's starting pitch and the lens. Above it lie the far field and the sky.
float HorizonY(const Engine& engine) {
    const Camera* camera = Camera::Main(engine);
    if (!camera) return NAN;
    const Object& eye = camera->GetObject();
    Vec3 level = eye.Forward();
    level.y = 0;
    const Vec3 far = eye.Position() + level * (50.0f / std::hypot(level.x, level.z));
    return camera->WorldToViewportPoint(far).y * float(engine.Screen().height);
}

// The screen rect of her upright body as the camera starts: its box's corners projected.
PixelRect HerOnScreen(const Engine& engine, const Object& player) {
    const Camera* camera = Camera::Main(engine);
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const float dx : {-0.35f, 0.35f})
        for (const float dz : {-0.35f, 0.35f})
            for (const float y : {0.0f, 1.8f}) {
                const Vec3 v = camera->WorldToViewportPoint(player.Position() + Vec3(dx, y, dz));
                x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
                y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            }
    const float w = float(engine.Screen().width), h = float(engine.Screen().height);
    return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

// The stored layouts of the play controls: mirrored or not, each button size (the scene's own
// first).
struct Layout {
    int mirrored, size;
};
const Layout kLayouts[] = {{0, 1}, {0, 0}, {0, 2}, {1, 1}, {1, 0}, {1, 2}};

std::string Named(const Layout& l) {
    return std::string(l.mirrored ? "mirrored" : "plain") + " size " + std::to_string(l.size) + " ";
}

// Stores a layout as the settings pages do and lays the scene's controls out by it.
void UseLayout(Engine& engine, const Layout& l) {
    Prefs::Of(engine).SetInt(controls::kMirrorKey, l.mirrored);
    Prefs::Of(engine).SetInt(controls::kButtonSizeKey, l.size);
    ControlLayout* layout = engine.FindObjectOfType<ControlLayout>();
    ASSERT_NE(layout, nullptr);
    layout->Apply();
}

struct ControlsLayout : PlayFixture {
    void SetUp() override { Load("GamePlay"); }
    Object& Linked(const char* field) {
        return At(
            Field("/Canvas/Controls", "UIButtonsManager", field).at("path").get<std::string>());
    }
};
}  // namespace

TEST_F(ControlsLayout, EveryScreenKeepsTheControlsOnItApartClearOfTheSticksHerAndTheHorizon) {
    // The widest score there is.
    Ticks(1);
    At("/Score Canvas/Score Bar").GetComponent<ScoreBar>()->SetScore(INT_MAX);
    const std::vector<Object*> handles = {&Linked("cameraJoystickHandle"),
                                          &Linked("directionJoystickHandle")};
    const std::vector<Object*> sticks = {&Linked("cameraJoystickPanel"),
                                         &Linked("directionJoystickPanel")};
    for (const Layout& l : kLayouts) {
        UseLayout(GetEngine(), l);
        for (const ScreenSize& s : kScreens) {
            GetEngine().SetScreenSize(s.width, s.height);
            Ticks(1);
            const std::string where =
                Named(l) + std::to_string(s.width) + "x" + std::to_string(s.height) + ": ";
            std::vector<Control> controls;
            for (const char* layer : kLayers) {
                std::vector<Control> more = ControlsOf(At(layer), handles);
                controls.insert(controls.end(), more.begin(), more.end());
            }
            ASSERT_GE(controls.size(), 10u) << where << "the play scene's controls";
            // From the horizon up a fifth of the screen: where turrets stand.
            const float horizon = HorizonY(GetEngine());
            ASSERT_TRUE(horizon > 0 && horizon + 0.2f * float(s.height) < float(s.height))
                << where << "the horizon at " << horizon;
            const PixelRect band{0, horizon, float(s.width), 0.2f * float(s.height)};
            const PixelRect her = HerOnScreen(GetEngine(), At("/Player"));
            for (size_t i = 0; i < controls.size(); ++i) {
                const Control& c = controls[i];
                const PixelRect& r = c.rect;
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= float(s.width) &&
                            r.y + r.height <= float(s.height))
                    << where << c.path << " is off screen";
                for (size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(Overlap(r, controls[j].rect))
                        << where << c.path << " covers " << controls[j].path;
                if (!c.button) continue;
                // The band where turrets stand and her body stay in sight.
                std::vector<PixelRect> drawn;
                DrawnRects(At(c.path), drawn);
                for (const PixelRect& part : drawn) {
                    EXPECT_FALSE(Overlap(part, band))
                        << where << c.path << " covers the horizon's band " << horizon << " to "
                        << band.y + band.height;
                    EXPECT_FALSE(Overlap(part, her)) << where << c.path << " covers her";
                }
                for (Object* stick : sticks) {
                    const Vec3 centre = stick->Position();
                    EXPECT_GE(DistanceToRect(Vec2(centre.x, centre.y), r), kCaptureRadius)
                        << where << c.path << " lies inside the capture circle of "
                        << stick->Path();
                }
            }
            // Every label of a control, the life bar's caption and the score: readable, and inside
            // their boxes.
            std::vector<const Text*> texts;
            for (const char* layer : kLayers) TextsOf(At(layer), texts);
            ASSERT_GE(texts.size(), 9u) << where << "the controls' labels and the score";
            for (const Text* t : texts) {
                const std::string path = t->GetObject().Path();
                EXPECT_GE(CapitalPixels(GetEngine(), *t), kMinCapitalPixels) << where << path;
                const PixelRect r = t->GetComponent<UiRect>()->Rect();
                const Vec2 laid = t->PreferredSize();
                EXPECT_TRUE(laid.x <= r.width + 1 && laid.y <= r.height + 1)
                    << where << path << " needs " << laid.x << "x" << laid.y << " in " << r.width
                    << "x" << r.height;
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f &&
                            r.x + r.width <= float(s.width) + 0.5f &&
                            r.y + r.height <= float(s.height) + 0.5f)
                    << where << path << " is off screen";
            }
            // The handles still rest on their sticks' centres after the resize.
            for (size_t k = 0; k < sticks.size(); ++k)
                EXPECT_EQ(handles[k]->Position(), sticks[k]->Position()) << where;
        }
    }
}

namespace {
// Every panel of every scene, opened as a player opens it: its controls and texts on screen and
// apart, capitals readable on the smallest phone, each text inside its box, and every slider's
// value shown beside it.
const ScreenSize kPanelScreens[] = {{800, 360},   {1024, 576}, {1280, 720}, {1920, 1080},
                                    {2400, 1080}, {1024, 768}, {2048, 1536}};
struct Item {
    std::string path;
    PixelRect rect;
};

struct Panels : PlayFixture {
    using PlayFixture::At;
    using PlayFixture::GetEngine;
    using PlayFixture::Ticks;
    std::vector<Item> items;
    std::vector<const Text*> texts;
    std::vector<const Slider*> sliders;

    void Click(const std::string& path) {
        Down(7, ScreenPoint(path));
        Ticks(1);
        Up(7);
        Ticks(1);
    }
    void Key(const char* name) {
        GetEngine().Input().Queue(InputEvent::KeyDown(name));
        Ticks(1);
        GetEngine().Input().Queue(InputEvent::KeyUp(name));
        Ticks(1);
    }
    void SetText(const std::string& path, const std::string& text) {
        At(path).GetComponent<Text>()->text = text;
    }
    std::string Private(const char* path, const char* type, const char* field) {
        return Field(path, type, field).get<std::string>();
    }

    void Collect(Object& o, bool insideControl) {
        if (!o.ActiveInHierarchy()) return;
        const UiRect* rect = o.GetComponent<UiRect>();
        const Selectable* control = o.GetComponent<Selectable>();
        const bool isControl = rect && control && control->Enabled();
        const Text* text = o.GetComponent<Text>();
        const bool hasText = rect && text && text->Enabled() && !text->text.empty();
        if (hasText) texts.push_back(text);
        if (!insideControl && (isControl || hasText)) items.push_back({o.Path(), rect->Rect()});
        if (isControl)
            if (const auto* s = dynamic_cast<const Slider*>(control)) sliders.push_back(s);
        for (Object* child : o.Children()) Collect(*child, insideControl || isControl);
    }
    void CollectAll(const std::vector<std::string>& layers) {
        items.clear(), texts.clear(), sliders.clear();
        for (const std::string& layer : layers) Collect(At(layer), false);
    }
    const ValueLabel* LabelOf(const Slider* s) {
        for (const ValueLabel* v : GetEngine().FindObjectsOfType<ValueLabel>())
            if (v->slider.Get() == s && v->GetObject().ActiveInHierarchy()) return v;
        return nullptr;
    }
};

std::string Formatted(const ValueLabel& v, float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", v.decimals, double(value) * v.factor);
    return buffer + v.suffix;
}

bool Inside(const PixelRect& r, int width, int height) {
    const float slack = 0.5f;
    return r.x >= -slack && r.y >= -slack && r.x + r.width <= float(width) + slack &&
           r.y + r.height <= float(height) + slack;
}

struct View {
    std::string name;
    const char* scene;
    std::function<void(Panels&)> open;  // from the scene as it loads
    std::string shown;                  // on screen once open
    std::vector<std::string> layers;    // where the panel's items are looked for
    // Run again after every resize, for texts that the scene itself types out.
    std::function<void(Panels&)> refill = [](Panels&) {};
};

const char* kTabs[] = {"EnemyTab", "SpawnTab", "PlayerTab", "SoundTab"};
const char* kPages[] = {"EnemySetting", "EnemySetting2", "PlayerSetting", "SystemSetting"};

std::vector<View> Views() {
    const std::vector<std::string> title = {"/UI", "/Canvas"}, play = {"/UI"};
    auto titleOpen = [](Panels& p) { p.Ticks(130); };  // past the fade-in
    auto pause = [](Panels& p) { p.Key("escape"); };
    std::vector<View> views = {
        {"title", "StartScreen", titleOpen, "/UI/StartScreen", title},
        {"title settings", "StartScreen",
         [=](Panels& p) {
             titleOpen(p);
             p.Click("/UI/StartScreen/SettingButton");
         },
         "/UI/SettingScreen", title},
        {"pause menu", "GamePlay", pause, "/UI/PauseMenu/Menu", play},
        {"pause settings", "GamePlay",
         [=](Panels& p) {
             pause(p);
             p.Click("/UI/PauseMenu/Menu/SettingButton");
         },
         "/UI/PauseMenu/Setting", play},
        {"countdown", "GamePlay",
         [](Panels& p) {
             for (int i = 0; i < 600 && !p.At("/UI/Countdown").ActiveInHierarchy(); ++i) p.Ticks(1);
         },
         "/UI/Countdown/CountText", play},
        {"game over",
         "GamePlay",
         [](Panels& p) {
             p.At("/Player").GetComponent<ZorviCtrl>()->TakeDamage(1e6f);
             p.Ticks(181);
         },
         "/Canvas/Game Over",
         {"/UI", "/Canvas/Game Over"}},
        {"loading text", "WaitScreen", [](Panels&) {}, "/UI/Text", play,
         [](Panels& p) {
             p.SetText("/UI/Text", p.Private("/UI", "WaitScreen", "textToInput") + "/");
         }},
        {"credits scene", "AuthorScreen", [](Panels&) {}, "/UI/Text", play,
         [](Panels& p) {
             p.SetText("/UI/Text", p.Private("/UI", "WaitScreen", "textToInput") + "/");
         }},
        {"log overlay",
         "StartScreen",
         [=](Panels& p) {
             titleOpen(p);
             p.Key("f3");
         },
         "/Log Overlay/DebugMessage",
         {"/Log Overlay"},
         [](Panels& p) {
             // A full page: past 300 characters by one message.
             std::string page;
             while (page.size() <= 300) page += "StartScreen.Start: Start screen... (12345)\n";
             p.SetText("/Log Overlay/DebugMessage", page + "can't find KickArea\n");
         }},
    };
    for (const char* page : {"instructionText1", "instructionText2", "creditText"})
        views.push_back({std::string("manual ") + page, "StartScreen",
                         [=](Panels& p) {
                             titleOpen(p);
                             p.Click("/UI/StartScreen/ManualButton");
                         },
                         "/UI/ManualScreen", title,
                         [page](Panels& p) {
                             p.SetText("/UI/ManualScreen/TextWindow/AreaToType",
                                       p.Private("/UI", "StartScreen", page));
                         }});
    for (int i = 0; i < 4; ++i) {
        const std::string tab = kTabs[i], page = kPages[i];
        views.push_back({"title settings " + page, "StartScreen",
                         [=](Panels& p) {
                             titleOpen(p);
                             p.Click("/UI/StartScreen/SettingButton");
                             p.Click("/UI/SettingScreen/" + tab);
                         },
                         "/UI/SettingScreen/" + page, title});
        views.push_back({"pause settings " + page, "GamePlay",
                         [=](Panels& p) {
                             pause(p);
                             p.Click("/UI/PauseMenu/Menu/SettingButton");
                             p.Click("/UI/PauseMenu/Setting/" + tab);
                         },
                         "/UI/PauseMenu/Setting/" + page, play});
    }
    return views;
}
}  // namespace

TEST_F(Panels, EveryPanelOfEverySceneFitsEveryScreenReadablyAndApart) {
    for (const View& view : Views()) {
        Load(view.scene, view.name != "countdown");
        GetEngine().SetScreenSize(1280, 720);
        view.open(*this);
        ASSERT_TRUE(At(view.shown).ActiveInHierarchy()) << view.name << ": " << view.shown;
        // The widest values the sliders can show.
        CollectAll(view.layers);
        for (const Slider* s : sliders) const_cast<Slider*>(s)->SetValue(s->maxValue);
        for (const ScreenSize& size : kPanelScreens) {
            GetEngine().SetScreenSize(size.width, size.height);
            Ticks(1);
            view.refill(*this);
            const std::string where = view.name + " at " + std::to_string(size.width) + "x" +
                                      std::to_string(size.height) + ": ";
            CollectAll(view.layers);
            ASSERT_FALSE(items.empty()) << where;
            for (size_t i = 0; i < items.size(); ++i) {
                EXPECT_TRUE(Inside(items[i].rect, size.width, size.height))
                    << where << items[i].path << " is off screen";
                for (size_t j = i + 1; j < items.size(); ++j)
                    EXPECT_FALSE(Overlap(items[i].rect, items[j].rect))
                        << where << items[i].path << " covers " << items[j].path;
            }
            for (const Text* t : texts) {
                const std::string path = t->GetObject().Path();
                const PixelRect r = t->GetComponent<UiRect>()->Rect();
                EXPECT_TRUE(Inside(r, size.width, size.height)) << where << path << " off screen";
                EXPECT_GE(CapitalPixels(GetEngine(), *t), kMinCapitalPixels) << where << path;
                const Vec2 laid = t->PreferredSize();
                EXPECT_TRUE(laid.x <= r.width + 1 && laid.y <= r.height + 1)
                    << where << path << " needs " << laid.x << "x" << laid.y << " in " << r.width
                    << "x" << r.height;
            }
            // The pause button stays within reach over every pause panel, so it resumes as it
            // paused; the game-over panel covers it.
            if (view.scene == std::string("GamePlay") && view.name != "countdown") {
                const UiSystem& ui = *GetEngine().GetSubsystem<UiSystem>();
                EXPECT_EQ(ui.Reaches(GetEngine(), At("/Canvas/Pause Button")),
                          view.name != "game over")
                    << where << "the pause button";
            }
            for (const Slider* s : sliders) {
                const std::string path = s->GetObject().Path();
                const ValueLabel* label = LabelOf(s);
                ASSERT_NE(label, nullptr) << where << path << " shows no value";
                EXPECT_EQ(label->GetComponent<Text>()->text, Formatted(*label, s->value))
                    << where << path;
                // Beside it: on the same row.
                const PixelRect a = s->GetComponent<UiRect>()->Rect();
                const PixelRect b = label->GetComponent<UiRect>()->Rect();
                EXPECT_NEAR(a.y + a.height / 2, b.y + b.height / 2, a.height / 2) << where << path;
            }
        }
    }
}

namespace {
// A phone in landscape: 844x390 CSS pixels at 3 device pixels to one, where a finger needs 44
// CSS pixels of target each way.
constexpr ScreenSize kPhone{2532, 1170};
constexpr float kThumbOnPhone = 44 * 3;

const Canvas* CanvasOf(const Object& o) {
    const Canvas* outer = nullptr;
    for (const Object* p = &o; p; p = p->Parent())
        if (const Canvas* c = p->GetComponent<Canvas>()) outer = c;
    return outer;
}

// What 44 CSS pixels on the phone come to on this screen for a control of this canvas: the
// controls scale with their canvas, so a layout that holds on the phone holds everywhere, and
// one in fixed pixels (too small on dense screens) fails on the large ones.
float ThumbPixels(const Canvas& canvas) {
    if (canvas.scaleMode != CanvasScaleMode::ScaleWithScreenSize) return kThumbOnPhone;
    const float phone = CanvasScaleFor(Vec2(float(kPhone.width), float(kPhone.height)),
                                       canvas.referenceResolution, canvas.matchWidthOrHeight);
    return kThumbOnPhone * canvas.ScaleFactor() / phone;
}

// The length of the run of points through `centre` along `axis` for which `hits` holds, looked
// at up to `enough` each way: the hit area as the fingers meet it, whatever is drawn.
template <class Hits>
float RunThrough(Vec2 centre, Vec2 axis, float enough, Hits hits) {
    const float step = std::max(1.0f, enough / 32);
    float run = 0;
    for (const float sign : {1.0f, -1.0f}) {
        auto at = [&](float t) { return hits(centre + axis * (sign * t)); };
        float reach = 0;
        // In long strides, then pixel by pixel across the stride that missed.
        while (reach < enough && at(std::min(reach + step, enough))) reach += step;
        reach = std::min(reach, enough);
        while (reach < enough && at(std::min(reach + 1, enough)))
            reach = std::min(reach + 1, enough);
        run += reach;
    }
    return run;
}

struct Target {
    std::string what;
    float width, height, need;
};

// Every control a finger can press in these layers, each drop-down's list rows opened one by
// one, with their hit areas measured through the user interface's own hit test.
std::vector<Target> TargetsOf(Engine& engine, const std::vector<Object*>& layers) {
    UiSystem& ui = *engine.GetSubsystem<UiSystem>();
    std::vector<Selectable*> controls;
    std::function<void(Object&)> walk = [&](Object& o) {
        if (!o.ActiveInHierarchy()) return;
        for (Selectable* s : o.GetComponents<Selectable>())
            if (s->IsActiveAndEnabled() && s->interactable && o.GetComponent<UiRect>())
                controls.push_back(s);
        for (Object* child : o.Children()) walk(*child);
    };
    for (Object* layer : layers) walk(*layer);
    std::vector<Target> out;
    for (Selectable* s : controls) {
        const float need = ThumbPixels(*CanvasOf(s->GetObject()));
        const PixelRect r = s->GetComponent<UiRect>()->Rect();
        const Vec2 c(r.x + r.width / 2, r.y + r.height / 2);
        auto on = [&](Vec2 p) { return ui.ControlAt(engine, p) == s; };
        out.push_back({s->GetObject().Path(), RunThrough(c, {1, 0}, need, on),
                       RunThrough(c, {0, 1}, need, on), need});
        auto* dropdown = dynamic_cast<Dropdown*>(s);
        if (!dropdown) continue;
        dropdown->Show();
        const UiSystem::ListGeometry g = UiSystem::ListOf(*dropdown);
        for (int i = 0; i < g.rows; ++i) {
            const Vec2 row(g.panel.x + g.panel.width / 2,
                           g.firstRowTop - (float(i) + 0.5f) * g.rowHeight);
            auto onRow = [&](Vec2 p) { return UiSystem::ListRowAt(*dropdown, p) == i; };
            out.push_back({s->GetObject().Path() + " row " + std::to_string(i),
                           RunThrough(row, {1, 0}, need, onRow),
                           RunThrough(row, {0, 1}, need, onRow), need});
        }
        dropdown->Hide();
    }
    return out;
}
}  // namespace

TEST_F(Panels, EveryTouchTargetTakesAThumbOnAPhoneAndTheSlidersScaleWithTheirCanvas) {
    std::vector<View> views = Views();
    views.push_back(
        {"play", "GamePlay", [](Panels&) {}, "/Canvas/Controls", {"/Canvas", "/Score Canvas"}});
    for (const Layout& l : kLayouts)
        if (l.mirrored || l.size != controls::kDefaultButtonSize)
            views.push_back({"play " + Named(l),
                             "GamePlay",
                             [l](Panels& p) { UseLayout(p.GetEngine(), l); },
                             "/Canvas/Controls",
                             {"/Canvas", "/Score Canvas"}});
    std::vector<ScreenSize> sizes(std::begin(kPanelScreens), std::end(kPanelScreens));
    sizes.push_back(kPhone);
    for (const View& view : views) {
        Load(view.scene, view.name != "countdown");
        GetEngine().SetScreenSize(1280, 720);
        view.open(*this);
        ASSERT_TRUE(At(view.shown).ActiveInHierarchy()) << view.name << ": " << view.shown;
        std::vector<Object*> layers;
        for (const std::string& l : view.layers) layers.push_back(&At(l));
        CollectAll(view.layers);
        // Knob and track in canvas units, as on the first screen.
        std::vector<std::pair<float, float>> look;
        for (const ScreenSize& size : sizes) {
            GetEngine().SetScreenSize(size.width, size.height);
            Ticks(1);
            const std::string where = view.name + " at " + std::to_string(size.width) + "x" +
                                      std::to_string(size.height) + ": ";
            for (const Target& t : TargetsOf(GetEngine(), layers)) {
                EXPECT_GE(t.width, t.need - 1) << where << t.what << " across";
                EXPECT_GE(t.height, t.need - 1) << where << t.what << " up and down";
            }
            for (size_t i = 0; i < sliders.size(); ++i) {
                const float scale = sliders[i]->GetComponent<UiRect>()->Scale();
                const std::pair<float, float> now(sliders[i]->BuiltInKnobDiameter() / scale,
                                                  sliders[i]->TrackRect().height / scale);
                if (look.size() <= i) look.push_back(now);
                EXPECT_NEAR(now.first, look[i].first, 0.01f)
                    << where << sliders[i]->GetObject().Path() << " knob";
                EXPECT_NEAR(now.second, look[i].second, 0.01f)
                    << where << sliders[i]->GetObject().Path() << " track";
            }
        }
    }
}

namespace {
// The manual's two pages, word for word.
const char* kManual1 =
    "TURN: Turn to camera's direction;\nJUMP: Invincible, control jump direction with "
    "joystick;\nKICK B: Invincible, if destroy enemy, spawn bullets in random directions; >>";
const char* kManual2 =
    "KICK C: Invincible, if destroy enemy, spawn bullets in random directions;\nSETTING: Pause "
    "game, show setting menu; <<";

// The names a page gives its controls: what each line has before its colon.
std::vector<std::string> NamesIn(const std::string& page) {
    std::vector<std::string> names;
    size_t line = 0;
    while (line < page.size()) {
        const size_t end = std::min(page.find('\n', line), page.size());
        const size_t colon = page.find(':', line);
        if (colon < end) names.push_back(page.substr(line, colon - line));
        line = end + 1;
    }
    return names;
}

// A label as it reads: its line breaks are spaces.
std::string Reads(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}
}  // namespace

TEST_F(Panels, EveryNameTheManualUsesLabelsTheControlItNames) {
    Load("StartScreen");
    const std::string page1 = Private("/UI", "StartScreen", "instructionText1");
    const std::string page2 = Private("/UI", "StartScreen", "instructionText2");
    EXPECT_EQ(page1, kManual1);
    EXPECT_EQ(page2, kManual2);
    std::vector<std::string> names = NamesIn(page1);
    for (const std::string& n : NamesIn(page2)) names.push_back(n);
    ASSERT_EQ(names, (std::vector<std::string>{"TURN", "JUMP", "KICK B", "KICK C", "SETTING"}));

    Load("GamePlay");
    const std::map<std::string, std::string> controls = {
        {"TURN", "/Canvas/Turn Around Button"},     {"JUMP", "/Canvas/Jump Button"},
        {"KICK A", "/Canvas/Small Kick Button"},    {"KICK B", "/Canvas/Jump Kick Button"},
        {"KICK C", "/Canvas/Big Jump Kick Button"}, {"SETTING", "/Canvas/Pause Button"}};
    names.push_back("KICK A");  // the kick the manual leaves out, named in the same run
    UiSystem& ui = *GetEngine().GetSubsystem<UiSystem>();
    for (const ScreenSize& size : {kPanelScreens[0], kPhone}) {
        GetEngine().SetScreenSize(size.width, size.height);
        Ticks(1);
        for (const std::string& name : names) {
            SCOPED_TRACE(name + " at " + std::to_string(size.width));
            Object& control = At(controls.at(name));
            std::vector<const Text*> labels;
            TextsOf(control, labels);
            const auto label = std::find_if(labels.begin(), labels.end(),
                                            [&](const Text* t) { return Reads(t->text) == name; });
            ASSERT_NE(label, labels.end()) << "no label reads " << name;
            // On the control or beside it, and a finger on the words presses it.
            const PixelRect r = (*label)->GetComponent<UiRect>()->Rect();
            const Vec2 centre(r.x + r.width / 2, r.y + r.height / 2);
            EXPECT_EQ(ui.ControlAt(GetEngine(), centre), control.GetComponent<Button>());
        }
    }
}

TEST_F(ControlsLayout, TheGameOverCardReadsAndKeepsClearOfTheDimmedControlsOnEveryScreen) {
    // The widest numbers there are, and a new best to show.
    At("/Score Canvas/Score Bar").GetComponent<ScoreBar>()->SetScore(INT_MAX);
    At("/Player").GetComponent<ZorviCtrl>()->TakeDamage(1e6f);
    Ticks(181);
    Object& panel = At("/Canvas/Game Over");
    ASSERT_TRUE(panel.ActiveInHierarchy());
    ASSERT_TRUE(At("/Canvas/Game Over/NewBest").ActiveInHierarchy());
    std::vector<ScreenSize> sizes(std::begin(kScreens), std::end(kScreens));
    sizes.push_back(kPhone);
    for (const Layout& l : {kLayouts[0], kLayouts[5]}) {
        UseLayout(GetEngine(), l);
        for (const ScreenSize& s : sizes) {
            GetEngine().SetScreenSize(s.width, s.height);
            Ticks(1);
            const std::string where =
                Named(l) + std::to_string(s.width) + "x" + std::to_string(s.height) + ": ";
            // What the dim lies over: the controls, their labels, the life bar and the score.
            std::vector<Item> hud;
            for (const char* layer : kLayers)
                for (const Control& c : ControlsOf(At(layer), {}))
                    if (c.path != panel.Path()) hud.push_back({c.path, c.rect});
            std::vector<const Text*> hudTexts;
            for (const char* layer : kLayers) TextsOf(At(layer), hudTexts);
            for (const Text* t : hudTexts)
                if (t->GetObject().Path().rfind(panel.Path(), 0) != 0)
                    hud.push_back({t->GetObject().Path(), t->GetComponent<UiRect>()->Rect()});
            size_t shown = 0;
            for (Object* part : panel.Children()) {
                if (!part->ActiveInHierarchy()) continue;
                ++shown;
                const PixelRect r = part->GetComponent<UiRect>()->Rect();
                EXPECT_TRUE(Inside(r, s.width, s.height)) << where << part->Path() << " off screen";
                for (const Item& h : hud)
                    EXPECT_FALSE(Overlap(r, h.rect))
                        << where << part->Path() << " covers " << h.path;
            }
            EXPECT_GE(shown, 9u) << where << "the card, its title, NEW BEST, two rows, two buttons";
            std::vector<const Text*> texts;
            TextsOf(panel, texts);
            for (const Text* t : texts) {
                const std::string path = t->GetObject().Path();
                EXPECT_GE(CapitalPixels(GetEngine(), *t), kMinCapitalPixels) << where << path;
                const PixelRect r = t->GetComponent<UiRect>()->Rect();
                const Vec2 laid = t->PreferredSize();
                EXPECT_TRUE(laid.x <= r.width + 1 && laid.y <= r.height + 1)
                    << where << path << " needs " << laid.x << "x" << laid.y << " in " << r.width
                    << "x" << r.height;
            }
        }
    }
}
