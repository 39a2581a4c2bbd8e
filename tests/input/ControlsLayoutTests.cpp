// The play scene's controls laid out on phones and tablets: on screen, apart, and clear of the
// sticks' capture circles, from the smallest landscape phone to large and 4:3 screens.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/UiRect.h"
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
const char* kLayers[] = {"/Canvas"};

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

float DistanceToRect(Vec2 p, const PixelRect& r) {
    const float x = std::clamp(p.x, r.x, r.x + r.width);
    const float y = std::clamp(p.y, r.y, r.y + r.height);
    return std::hypot(p.x - x, p.y - y);
}

struct ControlsLayout : PlayFixture {
    void SetUp() override { Load("GamePlay"); }
    Object& Linked(const char* field) {
        return At(
            Field("/Canvas/Controls", "UIButtonsManager", field).at("path").get<std::string>());
    }
};
}  // namespace

TEST_F(ControlsLayout, EveryScreenKeepsTheControlsOnItApartAndClearOfTheSticks) {
    const std::vector<Object*> handles = {&Linked("cameraJoystickHandle"),
                                          &Linked("directionJoystickHandle")};
    const std::vector<Object*> sticks = {&Linked("cameraJoystickPanel"),
                                         &Linked("directionJoystickPanel")};
    for (const ScreenSize& s : kScreens) {
        engine().SetScreenSize(s.width, s.height);
        Ticks(1);
        const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height) + ": ";
        std::vector<Control> controls;
        for (const char* layer : kLayers) {
            std::vector<Control> more = ControlsOf(At(layer), handles);
            controls.insert(controls.end(), more.begin(), more.end());
        }
        ASSERT_GE(controls.size(), 10u) << where << "the play scene's controls";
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
            for (Object* stick : sticks) {
                const Vec3 centre = stick->Position();
                EXPECT_GE(DistanceToRect(Vec2(centre.x, centre.y), r), kCaptureRadius)
                    << where << c.path << " lies inside the capture circle of " << stick->Path();
            }
        }
        // The handles still rest on their sticks' centres after the resize.
        for (size_t k = 0; k < sticks.size(); ++k)
            EXPECT_EQ(handles[k]->Position(), sticks[k]->Position()) << where;
    }
}
