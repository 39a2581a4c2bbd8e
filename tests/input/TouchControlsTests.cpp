// The play scene's touch controls, driven by fingers through the real input pipeline.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <variant>

#include "input/IdleOpacity.h"
#include "input/UIButtonsManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiSystem.h"
#include "screens/PauseMenu.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
const char* kControls = "/Canvas/Controls";
const char* kDirPanel = "/Canvas/Direction Joystick Panel";
const char* kDirHandle = "/Canvas/Direction Joystick Handle";
const char* kCamPanel = "/Canvas/Camera Joystick Panel";

/// Notes, during its per-frame step, how often each pulse read true.
class PulseWatch : public Component {
    ZORVI_COMPONENT(PulseWatch)
public:
    int pauseFrames = 0, turnFrames = 0;

protected:
    void Update() override {
        auto* b = FindObjectOfType<UIButtonsManager>();
        pauseFrames += b->pauseMenuButtonPressed;
        turnFrames += b->turnAroundButtonPressed;
    }
};
ZORVI_DEFINE_COMPONENT(PulseWatch)
void PulseWatch::Describe(TypeBuilder<PulseWatch>&) {}

struct TouchControls : PlayFixture {
    void SetUp() override {
        Load("GamePlay");
        Ticks(2);
    }
    Json Out(const char* field) { return Field(kControls, "UIButtonsManager", field); }
    Vec2 HandleOffset(const char* handle, const char* panel) {
        const Vec3 d = At(handle).Position() - At(panel).Position();
        return Vec2(d.x, d.y);
    }
    // A finger put down on `at`, then moved to `to` (a joystick only follows moves).
    void Drag(int finger, Vec2 at, Vec2 to) {
        Down(finger, at);
        Ticks(1);
        Move(finger, to);
        Ticks(1);
    }
};
}  // namespace

TEST_F(TouchControls, AFreeJoystickCapturesOnlyFingersStrictlyWithin150Pixels) {
    const Vec2 centre = ScreenPoint(kDirPanel);
    Down(1, centre + Vec2(150, 0));
    Ticks(1);
    EXPECT_EQ(Out("directionJoystickTouchID"), -1);
    Down(2, centre + Vec2(0, 149.9f));
    Ticks(1);
    EXPECT_EQ(Out("directionJoystickTouchID"), 2);
    EXPECT_EQ(Out("cameraJoystickTouchID"), -1);
    // A new touch does nothing until it moves.
    EXPECT_FLOAT_EQ(Out("vertiSimu").get<float>(), 0.0f);
}

TEST_F(TouchControls, WithThreeFingersDownNoFreeJoystickTakesANewOne) {
    const Vec2 centre = ScreenPoint(kDirPanel);
    Down(1, {640, 500});
    Down(2, {700, 500});
    Down(3, centre);
    Ticks(1);
    EXPECT_EQ(Out("directionJoystickTouchID"), -1);
    Up(1);
    Ticks(2);  // two fingers left: the one resting on the panel is taken now
    EXPECT_EQ(Out("directionJoystickTouchID"), 3);
}

TEST_F(TouchControls, DeadZoneAndClampingOfBothJoysticks) {
    const Vec2 dir = ScreenPoint(kDirPanel);
    const Vec2 cam = ScreenPoint(kCamPanel);
    struct Case {
        Vec2 offset;
        float hori, verti;
        Vec2 handle;
    };
    const Case cases[] = {
        {{20, 0}, 0, 0, {20, 0}},      // inside the 25 px dead zone
        {{30, -10}, 1, 0, {30, -10}},  // per axis, not a circle
        {{-30, -30}, -1, -1, {-30, -30}},
        {{100, 100}, 1, 1, {35.3553f, 35.3553f}},  // clamped to 50 px along the line
        {{0, 80}, 0, 1, {0, 50}},                  // straight above: no slope to follow
        {{-200, 0}, -1, 0, {-50, 0}},
    };
    int finger = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        Drag(finger, dir, dir + c.offset);
        EXPECT_FLOAT_EQ(Out("horiSimu").get<float>(), c.hori);
        EXPECT_FLOAT_EQ(Out("vertiSimu").get<float>(), c.verti);
        const Vec2 h = HandleOffset(kDirHandle, kDirPanel);
        EXPECT_NEAR(h.x, c.handle.x, 1e-3f);
        EXPECT_NEAR(h.y, c.handle.y, 1e-3f);
        Up(finger++);
        Ticks(30);  // let the handle glide home
    }
    // The camera joystick gives 0 or a magnitude between 0.5 and 1.
    Drag(9, cam, cam + Vec2(100, 100));
    EXPECT_NEAR(Out("cameraJoystickX").get<float>(), 0.7071f, 1e-3f);
    EXPECT_NEAR(Out("cameraJoystickY").get<float>(), 0.7071f, 1e-3f);
    Move(9, cam + Vec2(0, 30));
    Ticks(1);
    EXPECT_FLOAT_EQ(Out("cameraJoystickX").get<float>(), 0.0f);
    EXPECT_FLOAT_EQ(Out("cameraJoystickY").get<float>(), 0.6f);
    // Held still, the deflection stays until the finger lifts.
    Ticks(20);
    EXPECT_FLOAT_EQ(Out("cameraJoystickY").get<float>(), 0.6f);
}

TEST_F(TouchControls, AReleasedHandleGlidesBackInRealTimeAndSnapsOntoTheCentre) {
    const Vec2 dir = ScreenPoint(kDirPanel);
    Drag(1, dir, dir + Vec2(0, 200));
    EXPECT_NEAR(HandleOffset(kDirHandle, kDirPanel).y, 50.0f, 1e-3f);
    GetEngine().SetTimeScale(0);  // paused: the glide still runs
    Up(1);
    Ticks(1);
    // 12 per second of real time: a fifth of the way each tick.
    EXPECT_NEAR(HandleOffset(kDirHandle, kDirPanel).y, 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Out("vertiSimu").get<float>(), 1.0f);
    Ticks(3);  // 20.48 px: within the dead zone
    EXPECT_NEAR(HandleOffset(kDirHandle, kDirPanel).y, 20.48f, 1e-2f);
    EXPECT_FLOAT_EQ(Out("vertiSimu").get<float>(), 0.0f);
    Ticks(7);  // eleven glides: 4.3 px, under the 5 px snap distance only now
    EXPECT_NEAR(HandleOffset(kDirHandle, kDirPanel).y, 4.295f, 1e-2f);
    Ticks(1);
    EXPECT_EQ(At(kDirHandle).Position(), At(kDirPanel).Position());
}

TEST_F(TouchControls, PulsesLastOneFrameAndHeldButtonsStayHeld) {
    // The pulses alone: a pause menu answering them would cover the buttons.
    At("/UI").GetComponent<PauseMenu>()->SetEnabled(false);
    auto* watch = At(kControls).AddComponent<PulseWatch>();
    Ticks(1);
    const Vec2 pause = ScreenPoint("/Canvas/Pause Button");
    Down(1, pause);
    Ticks(1);
    EXPECT_FALSE(Out("pauseMenuButtonPressed").get<bool>());  // back to false at the frame's end
    Up(1);
    Ticks(5);
    EXPECT_EQ(watch->pauseFrames, 1);
    GetEngine().SetTimeScale(0);  // the same while paused
    Down(2, pause);
    Ticks(1);
    Up(2);
    Ticks(5);
    EXPECT_EQ(watch->pauseFrames, 2);

    Down(3, ScreenPoint("/Canvas/Shoot Button"));
    Down(4, ScreenPoint("/Canvas/Jump Button"));
    Ticks(3);
    EXPECT_TRUE(Out("shootButtonPressed").get<bool>());
    EXPECT_TRUE(Out("jumpButtonPressed").get<bool>());
    Up(3);
    Ticks(1);
    EXPECT_FALSE(Out("shootButtonPressed").get<bool>());
    EXPECT_TRUE(Out("jumpButtonPressed").get<bool>());
    GetEngine().Input().Queue(InputEvent::TouchCancel(4));  // a cancelled touch lets go too
    Ticks(1);
    EXPECT_FALSE(Out("jumpButtonPressed").get<bool>());
}

TEST_F(TouchControls, KeysPressTheControlsWithVirtualFingersThatAreNeverTouches) {
    // K, an arrow and W all at once: a button and both sticks.
    for (const char* key : {"k", "right", "w"}) GetEngine().Input().Queue(InputEvent::KeyDown(key));
    Ticks(3);
    EXPECT_TRUE(Out("shootButtonPressed").get<bool>());
    EXPECT_FLOAT_EQ(Out("vertiSimu").get<float>(), 1.0f);
    EXPECT_FLOAT_EQ(Out("horiSimu").get<float>(), 0.0f);
    EXPECT_FLOAT_EQ(Out("cameraJoystickX").get<float>(), 1.0f);
    EXPECT_EQ(GetEngine().Input().TouchCount(), 0);  // what the game counts as touches
    EXPECT_EQ(GetEngine().Input().PointerCount(), 3);

    // Keys leave the two-finger rule to real fingers: with two keys' fingers down, two real
    // fingers still let a free stick take one of them.
    for (const char* key : {"right", "w"}) GetEngine().Input().Queue(InputEvent::KeyUp(key));
    Ticks(30);
    EXPECT_EQ(Out("directionJoystickTouchID"), -1);
    GetEngine().Input().Queue(InputEvent::KeyDown("space"));
    Down(1, {640, 500});
    Down(2, ScreenPoint(kDirPanel));
    Ticks(1);
    EXPECT_EQ(GetEngine().Input().TouchCount(), 2);
    EXPECT_EQ(Out("directionJoystickTouchID"), 2);
    // A third real finger is what closes the sticks to new fingers.
    Up(2);
    Ticks(2);
    Down(3, {700, 500});
    Down(4, ScreenPoint(kDirPanel));
    Ticks(1);
    EXPECT_EQ(Out("directionJoystickTouchID"), -1);

    for (const char* key : {"k", "space"}) GetEngine().Input().Queue(InputEvent::KeyUp(key));
    Ticks(2);
    EXPECT_FALSE(Out("shootButtonPressed").get<bool>());
    EXPECT_FALSE(Out("jumpButtonPressed").get<bool>());
}

namespace {
const char* kActionButtons[] = {"/Canvas/Shoot Button",         "/Canvas/Jump Button",
                                "/Canvas/Small Kick Button",    "/Canvas/Jump Kick Button",
                                "/Canvas/Big Jump Kick Button", "/Canvas/Turn Around Button"};

bool Same(const PixelRect& a, const PixelRect& b) {
    return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f &&
           std::abs(a.width - b.width) < 0.01f && std::abs(a.height - b.height) < 0.01f;
}

struct Drawn {
    float disc = -1, label = -1;
};
}  // namespace

TEST_F(TouchControls, ActionButtonsDrawHalfSeeThroughUntilAFingerOrAKeyHoldsThem) {
    // The alphas the user interface draws each button's disc and label with in this frame.
    auto drawn = [&] {
        RenderFrame frame;
        GetEngine().GetSubsystem<UiSystem>()->AppendDrawList(GetEngine(), frame);
        std::map<std::string, Drawn> out;
        for (const char* path : kActionButtons) {
            const PixelRect r = At(path).GetComponent<UiRect>()->Rect();
            Drawn& d = out[path];
            for (const UiItem& item : frame.ui) {
                if (const auto* q = std::get_if<UiQuad>(&item); q && Same(q->rect, r))
                    d.disc = q->colour.a;
                if (const auto* t = std::get_if<UiText>(&item); t && Same(t->rect, r))
                    d.label = t->colour.a;
            }
        }
        return out;
    };
    auto expectAll = [&](float alpha, const char* held, const char* why) {
        for (const auto& [path, d] : drawn()) {
            const float want = path == (held ? held : "") ? 1.0f : alpha;
            EXPECT_FLOAT_EQ(d.disc, want) << why << ": " << path << " disc";
            EXPECT_FLOAT_EQ(d.label, want) << why << ": " << path << " label";
        }
    };
    expectAll(0.5f, nullptr, "idle");
    // A finger holds SHOOT, also once it slides off; it lifts.
    const Vec2 shoot = ScreenPoint("/Canvas/Shoot Button");
    Down(1, shoot);
    Ticks(1);
    expectAll(0.5f, "/Canvas/Shoot Button", "held");
    Move(1, shoot + Vec2(0, 200));
    Ticks(1);
    expectAll(0.5f, "/Canvas/Shoot Button", "held off it");
    Up(1);
    Ticks(1);
    expectAll(0.5f, nullptr, "lifted");
    // J holds KICK A through its virtual finger.
    GetEngine().Input().Queue(InputEvent::KeyDown("j"));
    Ticks(3);
    expectAll(0.5f, "/Canvas/Small Kick Button", "key held");
    GetEngine().Input().Queue(InputEvent::KeyUp("j"));
    Ticks(3);
    // The opacity is the one value a setting changes; a broken one draws the default.
    auto* opacity = At(kControls).GetComponent<IdleOpacity>();
    opacity->idleOpacity = 0.2f;
    Ticks(1);
    expectAll(0.2f, nullptr, "set to 0.2");
    for (const float broken : {NAN, 7.0f}) {
        opacity->idleOpacity = broken;
        Ticks(1);
        expectAll(std::isnan(broken) ? 0.5f : std::clamp(broken, 0.0f, 1.0f), nullptr, "broken");
    }
}
