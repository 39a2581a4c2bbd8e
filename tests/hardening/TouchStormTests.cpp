// Storms of touches and keys on every scene with controls: whatever fingers and keys do, and
// however many events a single tick brings, once they are all released nothing is held.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "input/UIButtonsManager.h"
#include "platform/core/Engine.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {

struct Storm {
    const char* name;
    // Queues events over as many ticks as it likes; `spots` are points over controls.
    std::function<void(PlayFixture&, Engine&, const std::vector<Vec2>&)> play;
};

void Queue(Engine& e, const InputEvent& event) {
    e.Input().Queue(event);
}
void Ticks(Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.Tick();
}
Vec2 Spot(const std::vector<Vec2>& spots, size_t i) {
    return spots[i % spots.size()];
}

const Storm kStorms[] = {
    {"twenty fingers at once",
     [](PlayFixture&, Engine& e, const std::vector<Vec2>& s) {
         for (int f = 1; f <= 20; ++f)
             Queue(e, InputEvent::TouchDown(f, Spot(s, f).x, Spot(s, f).y));
         Ticks(e, 2);
         for (int f = 1; f <= 20; ++f) {
             const Vec2 p = Spot(s, f + 3);
             Queue(e, InputEvent::TouchMove(f, p.x + 5, p.y - 5));
         }
         Ticks(e, 2);
         for (int f = 1; f <= 20; ++f) Queue(e, InputEvent::TouchUp(f));
     }},
    {"reused ids",
     [](PlayFixture&, Engine& e, const std::vector<Vec2>& s) {
         for (size_t i = 0; i < s.size() * 2; ++i) {
             // The same finger comes down, lifts and comes down elsewhere within one tick.
             Queue(e, InputEvent::TouchDown(3, Spot(s, i).x, Spot(s, i).y));
             Queue(e, InputEvent::TouchUp(3));
             Queue(e, InputEvent::TouchDown(3, Spot(s, i + 1).x, Spot(s, i + 1).y));
             Ticks(e, 1);
         }
         Queue(e, InputEvent::TouchUp(3));
     }},
    {"an up without a down",
     [](PlayFixture&, Engine& e, const std::vector<Vec2>& s) {
         Queue(e, InputEvent::TouchUp(7));
         Queue(e, InputEvent::TouchCancel(8));
         Queue(e, InputEvent::TouchDown(1, s[0].x, s[0].y));
         Ticks(e, 1);
         Queue(e, InputEvent::TouchUp(2));  // not the finger that holds the control
         Ticks(e, 2);
         Queue(e, InputEvent::TouchUp(1));
     }},
    {"moves after an up",
     [](PlayFixture&, Engine& e, const std::vector<Vec2>& s) {
         Queue(e, InputEvent::TouchDown(4, s[0].x, s[0].y));
         Ticks(e, 1);
         Queue(e, InputEvent::TouchUp(4));
         for (size_t i = 0; i < s.size(); ++i) {
             Queue(e, InputEvent::TouchMove(4, Spot(s, i).x, Spot(s, i).y));
             Ticks(e, 1);
         }
     }},
    {"cancels",
     [](PlayFixture&, Engine& e, const std::vector<Vec2>& s) {
         for (int f = 1; f <= 6; ++f)
             Queue(e, InputEvent::TouchDown(f, Spot(s, f).x, Spot(s, f).y));
         Ticks(e, 2);
         for (int f = 1; f <= 3; ++f) Queue(e, InputEvent::TouchCancel(f));
         Queue(e, InputEvent::FocusLost());
         Ticks(e, 1);
         Queue(e, InputEvent::TouchUp(5));  // already cancelled
     }},
    {"a down twice and positions off the screen",
     [](PlayFixture&, Engine& e, const std::vector<Vec2>& s) {
         const float nan = std::numeric_limits<float>::quiet_NaN();
         Queue(e, InputEvent::TouchDown(1, s[0].x, s[0].y));
         Queue(e, InputEvent::TouchDown(1, Spot(s, 1).x, Spot(s, 1).y));
         Queue(e, InputEvent::TouchDown(2, -1e9f, 1e9f));
         Queue(e, InputEvent::TouchDown(3, nan, 10));
         Queue(e, InputEvent::TouchDown(-5, s[0].x, s[0].y));
         Ticks(e, 1);
         Queue(e, InputEvent::TouchMove(1, 1e30f, -1e30f));
         Queue(e, InputEvent::TouchMove(2, nan, nan));
         Ticks(e, 1);
         for (int f = 1; f <= 3; ++f) Queue(e, InputEvent::TouchUp(f));
     }},
    {"a thousand moves of ten fingers and their ups in one tick",
     [](PlayFixture&, Engine& e, const std::vector<Vec2>& s) {
         for (int f = 1; f <= 10; ++f)
             Queue(e, InputEvent::TouchDown(f, Spot(s, f).x, Spot(s, f).y));
         Ticks(e, 2);
         for (int i = 0; i < 1000; ++i)
             for (int f = 1; f <= 10; ++f) {
                 const Vec2 p = Spot(s, size_t(f + i));
                 Queue(e, InputEvent::TouchMove(f, p.x + float(i % 7), p.y));
             }
         for (int f = 1; f <= 10; ++f) Queue(e, InputEvent::TouchUp(f));
     }},
    {"one finger tapping a thousand times in one tick",
     [](PlayFixture&, Engine& e, const std::vector<Vec2>& s) {
         for (int i = 0; i < 1000; ++i) {
             Queue(e, InputEvent::TouchDown(6, Spot(s, size_t(i)).x, Spot(s, size_t(i)).y));
             Queue(e, InputEvent::TouchUp(6));
         }
     }},
    {"a hundred thousand taps, keys and focus losses in one tick",
     [](PlayFixture&, Engine& e, const std::vector<Vec2>& s) {
         const char* keys[] = {"w", "a", "up", "left", "k", "space", "j", "u", "i", "q", "p"};
         for (const char* k : keys) Queue(e, InputEvent::KeyDown(k));
         Queue(e, InputEvent::TouchDown(1, s[0].x, s[0].y));
         Ticks(e, 2);
         for (int i = 0; i < 25000; ++i) {
             const Vec2 p = Spot(s, size_t(i));
             Queue(e, InputEvent::TouchDown(2 + i % 9, p.x, p.y));
             Queue(e, InputEvent::TouchMove(1, p.x, p.y));
             Queue(e, InputEvent::KeyDown(i % 2 ? "x" : keys[size_t(i) % 11]));
             Queue(e, InputEvent::TouchUp(2 + i % 9));
             if (i % 1000 == 999) Queue(e, InputEvent::FocusLost());
         }
         for (const char* k : keys) Queue(e, InputEvent::KeyUp(k));
         Queue(e, InputEvent::KeyUp("x"));
         Queue(e, InputEvent::TouchUp(1));
     }},
    {"a finger that never lifts while the scene reloads",
     [](PlayFixture& fixture, Engine& e, const std::vector<Vec2>& s) {
         Queue(e, InputEvent::TouchDown(1, s[0].x, s[0].y));
         Queue(e, InputEvent::TouchDown(2, Spot(s, 1).x, Spot(s, 1).y));
         Ticks(e, 2);
         e.LoadScene(e.ActiveSceneName());
         Queue(e, InputEvent::TouchMove(2, Spot(s, 2).x, Spot(s, 2).y));
         Ticks(e, 3);
         (void)fixture;
         Queue(e, InputEvent::TouchMove(1, Spot(s, 3).x, Spot(s, 3).y));
         Ticks(e, 2);
         Queue(e, InputEvent::TouchUp(1));
         Queue(e, InputEvent::TouchUp(2));
     }},
};

struct TouchStorms : PlayFixture, testing::WithParamInterface<const char*> {
    // Points that press something: the centre of every control and of both joystick panels.
    std::vector<Vec2> Spots() {
        std::vector<Vec2> spots;
        for (Selectable* c : GetEngine().FindObjectsOfType<Selectable>())
            spots.push_back(GetEngine().ScreenPointOf(c->GetObject()));
        for (const char* panel :
             {"/Canvas/Direction Joystick Panel", "/Canvas/Camera Joystick Panel"})
            if (Object* o = GetEngine().FindByPath(panel))
                spots.push_back(GetEngine().ScreenPointOf(*o));
        if (spots.empty()) spots.push_back({640, 360});  // the demo reads bare touches
        return spots;
    }
    // What is still held, in words; empty when nothing is.
    std::string Held() {
        std::string held;
        const Input& in = GetEngine().Input();
        if (in.TouchCount() > 0) held += std::to_string(in.TouchCount()) + " touches; ";
        if (in.AnyKey()) held += "a key or pointer; ";
        for (Selectable* c : GetEngine().FindObjectsOfType<Selectable>())
            if (c->IsPressed()) held += c->GetObject().Name() + " pressed; ";
        if (auto* b = GetEngine().FindObjectOfType<UIButtonsManager>()) {
            const bool flags[] = {b->shootButtonPressed,     b->turnAroundButtonPressed,
                                  b->pauseMenuButtonPressed, b->smallKickButtonPressed,
                                  b->jumpKickButtonPressed,  b->bigJumpKickButtonPressed,
                                  b->jumpButtonPressed};
            for (bool f : flags)
                if (f) held += "a button flag; ";
            for (const char* id : {"directionJoystickTouchID", "cameraJoystickTouchID"})
                if (Field("/Canvas/Controls", "UIButtonsManager", id) != -1)
                    held += std::string(id) + "; ";
        }
        return held;
    }
};

TEST_P(TouchStorms, OneTickAfterTheLastFingerLiftsNoControlIsHeld) {
    Load(GetParam());
    Ticks(3);
    for (const Storm& storm : kStorms) {
        SCOPED_TRACE(storm.name);
        storm.play(*this, GetEngine(), Spots());
        // Up to the tick in which the last finger lifts: a finger or key changes once a tick,
        // so a storm's releases may wait a few ticks, but never behind more than
        // kMaxChangesWaiting changes of their own finger or key (one tick more for a key's release
        // to lift the finger it holds on a control)...
        for (int i = 0; i <= int(Input::kMaxChangesWaiting) + 1; ++i)
            if (GetEngine().Input().PendingEventCount() > 0) Ticks(1);
        ASSERT_EQ(GetEngine().Input().PendingEventCount(), 0u);
        // ...and the one after it.
        Ticks(1);
        EXPECT_EQ(Held(), "");
        // A released joystick handle glides back to the centre over a few ticks, by design.
        Ticks(10);
        if (auto* b = GetEngine().FindObjectOfType<UIButtonsManager>()) {
            EXPECT_EQ(Vec4(b->horiSimu, b->vertiSimu, b->cameraJoystickX, b->cameraJoystickY),
                      Vec4(0));
        }
        // The next storm starts on the scene afresh: a storm over a menu may well have pressed
        // its way to another scene, or paused this one.
        GetEngine().SetTimeScale(1);
        if (GetEngine().ActiveSceneName() != GetParam()) {
            Load(GetParam());
            Ticks(3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, TouchStorms,
                         testing::Values("GamePlay", "StartScreen", "Showcase"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

namespace {

// More events in one tick than any queue of a fixed size holds: a stalled frame with a 1 kHz
// mouse or moving fingers, or a hostile script.
struct EventFloods : PlayFixture {
    void SetUp() override {
        Load("GamePlay");
        Ticks(2);
    }
    Json Controls(const char* field) {
        return Field("/Canvas/Controls", "UIButtonsManager", field);
    }
};

TEST_F(EventFloods, TheCameraStickLetsGoInTheTickItsFingerLiftsWhateverCameBeforeTheUp) {
    const Vec2 stick = ScreenPoint("/Canvas/Camera Joystick Panel");
    Down(1, stick);
    Down(2, {640, 500});
    Ticks(1);
    Move(1, stick + Vec2(40, 0));
    Ticks(1);
    ASSERT_EQ(Controls("cameraJoystickTouchID"), 1);
    for (int i = 0; i < 1100; ++i) Move(2, {640 + float(i % 100), 500});
    Up(1);
    Ticks(1);
    EXPECT_EQ(Controls("cameraJoystickTouchID"), -1);
    // The other finger's moves come out as its latest position.
    ASSERT_EQ(GetEngine().Input().TouchCount(), 2);
    EXPECT_EQ(GetEngine().Input().GetTouch(1).position, Vec2(640 + 99, 500));
    EXPECT_EQ(GetEngine().Input().PendingEventCount(), 0u);
    EXPECT_EQ(GetEngine().Input().DroppedEventCount(), 0u);
}

TEST_F(EventFloods, PastTheCapATapStillPressesAndAKeyStillLetsGo) {
    // The shoot key held, then far more events than the cap in one tick: taps of the pause
    // button by one finger, other keys, and the shoot key's release at the very end.
    GetEngine().Input().Queue(InputEvent::KeyDown("k"));
    Ticks(2);
    ASSERT_TRUE(Controls("shootButtonPressed").get<bool>());
    const Vec2 pause = ScreenPoint("/Canvas/Pause Button");
    for (size_t i = 0; i < Input::kMaxQueuedEvents; ++i) {
        Down(5, pause);
        Up(5);
        GetEngine().Input().Queue(InputEvent::KeyDown("z"));
        GetEngine().Input().Queue(InputEvent::KeyUp("z"));
    }
    GetEngine().Input().Queue(InputEvent::KeyUp("k"));
    // The taps are one press: its pointer down pauses the game once, as one tap would.
    Ticks(3);
    EXPECT_EQ(GetEngine().Clock().timeScale, 0.0f);
    EXPECT_TRUE(At("/UI/PauseMenu/Menu").ActiveInHierarchy());
    EXPECT_FALSE(Controls("shootButtonPressed").get<bool>());
    EXPECT_FALSE(GetEngine().Input().AnyKey());
    EXPECT_EQ(GetEngine().Input().PendingEventCount(), 0u);
}

}  // namespace
