// Storms of touches on every scene with controls: whatever fingers do, one tick after the last
// one lifts nothing is held.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "input/UIButtonsManager.h"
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
    e.input().Queue(event);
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
        for (Selectable* c : engine().FindObjectsOfType<Selectable>())
            spots.push_back(engine().ScreenPointOf(c->GetObject()));
        for (const char* panel :
             {"/Canvas/Direction Joystick Panel", "/Canvas/Camera Joystick Panel"})
            if (Object* o = engine().FindByPath(panel)) spots.push_back(engine().ScreenPointOf(*o));
        if (spots.empty()) spots.push_back({640, 360});  // the demo reads bare touches
        return spots;
    }
    // What is still held, in words; empty when nothing is.
    std::string Held() {
        std::string held;
        const Input& in = engine().input();
        if (in.TouchCount() > 0) held += std::to_string(in.TouchCount()) + " touches; ";
        if (in.AnyKey()) held += "a key or pointer; ";
        for (Selectable* c : engine().FindObjectsOfType<Selectable>())
            if (c->IsPressed()) held += c->GetObject().Name() + " pressed; ";
        if (auto* b = engine().FindObjectOfType<UIButtonsManager>()) {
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
        storm.play(*this, engine(), Spots());
        // Up to the tick in which the last finger lifts (a finger changes once a tick, so a
        // storm's events may queue up for a while)...
        for (int i = 0; i < 500 && engine().input().PendingEventCount() > 0; ++i) Ticks(1);
        ASSERT_EQ(engine().input().PendingEventCount(), 0u);
        // ...and the one after it.
        Ticks(1);
        EXPECT_EQ(Held(), "");
        // A released joystick handle glides back to the centre over a few ticks, by design.
        Ticks(10);
        if (auto* b = engine().FindObjectOfType<UIButtonsManager>()) {
            EXPECT_EQ(Vec4(b->horiSimu, b->vertiSimu, b->cameraJoystickX, b->cameraJoystickY),
                      Vec4(0));
        }
        // The next storm starts on the scene afresh: a storm over a menu may well have pressed
        // its way to another scene, or paused this one.
        engine().SetTimeScale(1);
        if (engine().ActiveSceneName() != GetParam()) {
            Load(GetParam());
            Ticks(3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, TouchStorms,
                         testing::Values("GamePlay", "StartScreen", "Showcase"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
