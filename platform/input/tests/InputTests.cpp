#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace zorvi {
namespace {

constexpr double kTick = 1.0 / 60.0;

class InputTest : public ::testing::Test {
protected:
    // Queues the events and runs one tick.
    void Tick(std::vector<InputEvent> events = {}) {
        for (const InputEvent& e : events) input.Queue(e);
        input.BeginTick(kTick);
    }

    // The finger ids of this tick, in list order.
    std::vector<int> Fingers() const {
        std::vector<int> ids;
        for (const Touch& t : input.Touches()) ids.push_back(t.fingerId);
        return ids;
    }

    std::vector<TouchPhase> Phases() const {
        std::vector<TouchPhase> phases;
        for (const Touch& t : input.Touches()) phases.push_back(t.phase);
        return phases;
    }

    Input input;
};

using P = TouchPhase;

TEST_F(InputTest, PhasesAcrossPressDragHoldAndLift) {
    Tick({InputEvent::TouchDown(3, 10, 20)});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 3);
    EXPECT_EQ(input.GetTouch(0).phase, P::Began);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(10, 20));
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0, 0));

    Tick({InputEvent::TouchMove(3, 12, 20), InputEvent::TouchMove(3, 15, 26)});
    EXPECT_EQ(input.GetTouch(0).phase, P::Moved);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(15, 26));
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(5, 6));

    Tick({InputEvent::TouchMove(3, 15, 26)});  // a move to where it already is
    EXPECT_EQ(input.GetTouch(0).phase, P::Stationary);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0, 0));
    Tick();
    EXPECT_EQ(input.GetTouch(0).phase, P::Stationary);

    Tick({InputEvent::TouchMove(3, 16, 26), InputEvent::TouchUp(3)});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, P::Ended);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(16, 26));
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(1, 0));

    Tick();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(InputTest, BeganWinsOverAMoveInTheFirstTick) {
    Tick({InputEvent::TouchDown(1, 10, 10), InputEvent::TouchMove(1, 40, 50)});
    EXPECT_EQ(Phases(), std::vector<P>{P::Began});
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(40, 50));
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0, 0));
    Tick();
    EXPECT_EQ(Phases(), std::vector<P>{P::Stationary});
}

TEST_F(InputTest, TapsWithinOneTickAreSpreadOverTicks) {
    // Two full taps of one finger, and a key pressed and released, all before one tick.
    Tick({InputEvent::TouchDown(0, 5, 5), InputEvent::TouchUp(0), InputEvent::TouchDown(0, 7, 7),
          InputEvent::TouchUp(0), InputEvent::KeyDown("space"), InputEvent::KeyUp("space")});
    EXPECT_EQ(Phases(), std::vector<P>{P::Began});
    EXPECT_TRUE(input.GetKeyDown("space"));
    EXPECT_TRUE(input.GetKey("space"));
    Tick();
    EXPECT_EQ(Phases(), std::vector<P>{P::Ended});
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(5, 5));
    EXPECT_TRUE(input.GetKeyUp("space"));
    EXPECT_FALSE(input.GetKey("space"));
    Tick();
    EXPECT_EQ(Phases(), std::vector<P>{P::Began});
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(7, 7));
    Tick();
    EXPECT_EQ(Phases(), std::vector<P>{P::Ended});
    Tick();
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_EQ(input.PendingEventCount(), 0u);
}

TEST_F(InputTest, HeldBackEventsKeepOtherFingersFlowing) {
    Tick({InputEvent::TouchDown(1, 0, 0), InputEvent::TouchUp(1), InputEvent::TouchDown(2, 9, 9),
          InputEvent::TouchMove(1, 3, 3)});
    EXPECT_EQ(Fingers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Phases(), (std::vector<P>{P::Began, P::Began}));
    // The held-back up comes first, so the later move of the lifted finger is ignored.
    Tick({InputEvent::TouchUp(2)});
    EXPECT_EQ(Phases(), (std::vector<P>{P::Ended, P::Ended}));
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(0, 0));
}

TEST_F(InputTest, CancelledTouchShowsOnceThenGoes) {
    Tick({InputEvent::TouchDown(4, 1, 1)});
    Tick({InputEvent::TouchCancel(4)});
    EXPECT_EQ(Phases(), std::vector<P>{P::Cancelled});
    EXPECT_FALSE(input.AnyKey());
    Tick();
    EXPECT_EQ(input.TouchCount(), 0);
    Tick({InputEvent::TouchUp(4), InputEvent::TouchMove(4, 2, 2)});  // too late: ignored
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(InputTest, FingersKeepOrderOfFirstContact) {
    Tick({InputEvent::TouchDown(5, 0, 0)});
    Tick({InputEvent::TouchDown(2, 0, 0), InputEvent::TouchDown(9, 0, 0)});
    EXPECT_EQ(Fingers(), (std::vector<int>{5, 2, 9}));
    EXPECT_EQ(Phases(), (std::vector<P>{P::Stationary, P::Began, P::Began}));
    Tick({InputEvent::TouchMove(9, 1, 0), InputEvent::TouchUp(2)});
    EXPECT_EQ(Fingers(), (std::vector<int>{5, 2, 9}));
    EXPECT_EQ(Phases(), (std::vector<P>{P::Stationary, P::Ended, P::Moved}));
    Tick({InputEvent::TouchDown(2, 0, 0)});  // the same id again is a new contact, at the end
    EXPECT_EQ(Fingers(), (std::vector<int>{5, 9, 2}));
    EXPECT_EQ(Phases(), (std::vector<P>{P::Stationary, P::Stationary, P::Began}));
}

TEST_F(InputTest, BadTouchEventsAreIgnored) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Tick({InputEvent::TouchDown(1, 10, 10)});
    Tick({InputEvent::TouchDown(1, 50, 50),  // second down of a finger that is down
          InputEvent::TouchMove(7, 1, 1), InputEvent::TouchUp(7), InputEvent::TouchCancel(8),
          InputEvent::TouchDown(-1, 1, 1), InputEvent::TouchDown(2, kNan, 1),
          InputEvent::TouchMove(1, kInf, 0)});
    EXPECT_EQ(Fingers(), std::vector<int>{1});
    EXPECT_EQ(Phases(), std::vector<P>{P::Stationary});
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(10, 10));
    EXPECT_EQ(input.DroppedEventCount(), 3u);  // the negative id and the two non-finite ones

    EXPECT_EQ(input.GetTouch(1).fingerId, -1);
    EXPECT_EQ(input.GetTouch(-1).fingerId, -1);
}

TEST_F(InputTest, FocusLossCancelsTouchesAndReleasesKeys) {
    Tick({InputEvent::TouchDown(0, 1, 1), InputEvent::TouchDown(3, 2, 2), InputEvent::KeyDown("w"),
          InputEvent::KeyDown("escape")});
    Tick({InputEvent::KeyDown("a"), InputEvent::FocusLost()});
    EXPECT_EQ(Phases(), (std::vector<P>{P::Cancelled, P::Cancelled}));
    EXPECT_TRUE(input.GetKeyUp("w"));
    EXPECT_TRUE(input.GetKeyUp("escape"));
    // "a" went down in this very tick, so its release comes in the next one.
    EXPECT_TRUE(input.GetKeyDown("a"));
    EXPECT_TRUE(input.AnyKey());
    Tick();
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_TRUE(input.GetKeyUp("a"));
    EXPECT_FALSE(input.AnyKey());
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 0.0f);
}

TEST_F(InputTest, KeysAcrossTicks) {
    Tick({InputEvent::KeyDown("Space")});
    EXPECT_TRUE(input.GetKey("space"));
    EXPECT_TRUE(input.GetKeyDown("SPACE"));
    EXPECT_FALSE(input.GetKeyUp("space"));
    EXPECT_TRUE(input.AnyKey());
    EXPECT_TRUE(input.AnyKeyDown());

    Tick({InputEvent::KeyDown("space")});  // auto-repeat of a held key
    EXPECT_TRUE(input.GetKey("space"));
    EXPECT_FALSE(input.GetKeyDown("space"));
    EXPECT_FALSE(input.AnyKeyDown());

    Tick({InputEvent::KeyUp("space"), InputEvent::KeyUp("q")});
    EXPECT_FALSE(input.GetKey("space"));
    EXPECT_TRUE(input.GetKeyUp("space"));
    EXPECT_FALSE(input.GetKeyUp("q"));
    EXPECT_FALSE(input.AnyKey());

    Tick();
    EXPECT_FALSE(input.GetKeyUp("space"));
    EXPECT_FALSE(input.GetKey("unknown"));
}

TEST_F(InputTest, AnyKeyCountsHeldTouchesOnly) {
    Tick({InputEvent::TouchDown(0, 3, 3)});  // a mouse button
    EXPECT_TRUE(input.AnyKey());
    EXPECT_TRUE(input.AnyKeyDown());
    Tick();
    EXPECT_TRUE(input.AnyKey());
    EXPECT_FALSE(input.AnyKeyDown());
    Tick({InputEvent::TouchUp(0)});
    EXPECT_EQ(input.TouchCount(), 1);
    EXPECT_FALSE(input.AnyKey());
}

struct AxisStep {
    std::vector<InputEvent> events;
    int ticks;  // how many ticks to run after queueing the events
    float horizontalRaw;
    float horizontal;
    float verticalRaw;
    float vertical;
};

TEST_F(InputTest, AxesRawAndSmoothed) {
    using E = InputEvent;
    // 3 units per second is 0.05 per tick of 1/60 s.
    const std::vector<AxisStep> steps = {
        {{E::KeyDown("d")}, 1, 1, 0.05f, 0, 0},
        {{}, 9, 1, 0.5f, 0, 0},
        {{}, 10, 1, 1.0f, 0, 0},
        {{}, 5, 1, 1.0f, 0, 0},  // stays at 1
        {{E::KeyUp("d")}, 5, 0, 0.75f, 0, 0},
        {{E::KeyDown("left")}, 1, -1, 0.0f, 0, 0},  // reversal snaps to 0 in that tick
        {{}, 1, -1, -0.05f, 0, 0},
        {{E::KeyDown("a")}, 1, -1, -0.1f, 0, 0},  // two keys of one direction
        {{E::KeyDown("d")}, 2, 0, 0.0f, 0, 0},    // both directions held read 0
        {{E::KeyUp("a"), E::KeyUp("left"), E::KeyUp("d"), E::KeyDown("w")}, 4, 0, 0, 1, 0.2f},
        {{E::KeyDown("down")}, 1, 0, 0, 0, 0.15f},  // w and down: raw 0, decays
        {{E::KeyUp("w")}, 1, 0, 0, -1, 0.0f},       // down alone reverses: snap
        {{}, 40, 0, 0, -1, -1.0f},
        {{E::KeyUp("down"), E::KeyDown("up")}, 1, 0, 0, 1, 0.0f},
        {{E::KeyUp("up")}, 1, 0, 0, 0, 0.0f},
    };
    int line = 0;
    for (const AxisStep& step : steps) {
        SCOPED_TRACE("step " + std::to_string(line++));
        for (const InputEvent& e : step.events) input.Queue(e);
        for (int i = 0; i < step.ticks; ++i) input.BeginTick(kTick);
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), step.horizontalRaw);
        EXPECT_NEAR(input.GetAxis("Horizontal"), step.horizontal, 1e-6);
        EXPECT_EQ(input.GetAxisRaw("Vertical"), step.verticalRaw);
        EXPECT_NEAR(input.GetAxis("Vertical"), step.vertical, 1e-6);
    }
    EXPECT_EQ(input.GetAxis("Jump"), 0.0f);
}

TEST_F(InputTest, AxisFollowsRealDeltaTime) {
    input.Queue(InputEvent::KeyDown("w"));
    input.BeginTick(0.1);
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.3f, 1e-6);
    input.BeginTick(0.0);  // paused real clock: no change
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.3f, 1e-6);
    input.BeginTick(std::numeric_limits<double>::quiet_NaN());
    input.BeginTick(-1.0);
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.3f, 1e-6);
    input.BeginTick(5.0);
    EXPECT_EQ(input.GetAxis("Vertical"), 1.0f);
}

TEST_F(InputTest, KeyFingersArePointersButNeverTouches) {
    // A key's finger with the same id as a real one is a different finger.
    Tick({InputEvent::TouchDown(5, 1, 1), InputEvent::TouchDown(5, 9, 9).AsKeyFinger()});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_FALSE(input.GetTouch(0).keyFinger);
    ASSERT_EQ(input.PointerCount(), 2);
    EXPECT_TRUE(input.GetPointer(1).keyFinger);
    EXPECT_EQ(input.GetPointer(1).position, glm::vec2(9, 9));
    Tick({InputEvent::TouchUp(5).AsKeyFinger()});
    EXPECT_EQ(input.GetTouch(0).phase, P::Stationary);
    EXPECT_EQ(input.GetPointer(1).phase, P::Ended);

    // Each kind has its own cap: a room full of real fingers leaves the keys theirs.
    std::vector<InputEvent> storm;
    for (int id = 10; id < 30; ++id) {
        storm.push_back(InputEvent::TouchDown(id, 1, 1));
        storm.push_back(InputEvent::TouchDown(id, 1, 1).AsKeyFinger());
    }
    Tick(storm);
    EXPECT_EQ(input.TouchCount(), int(Input::kMaxTouches));
    EXPECT_EQ(input.PointerCount(), int(Input::kMaxTouches + Input::kMaxKeyFingers));
    // Focus loss takes the keys' fingers too.
    Tick({InputEvent::FocusLost()});
    for (const Touch& t : input.Pointers()) EXPECT_EQ(t.phase, P::Cancelled);
}

TEST_F(InputTest, StormOfTouchesIsCapped) {
    std::vector<InputEvent> storm;
    for (int id = 0; id < 15; ++id) storm.push_back(InputEvent::TouchDown(100 + id, 1, 1));
    Tick(storm);
    ASSERT_EQ(input.TouchCount(), static_cast<int>(Input::kMaxTouches));
    EXPECT_EQ(input.GetTouch(9).fingerId, 109);

    // The refused fingers stay unknown; once a kept one lifts, a new finger fits.
    Tick({InputEvent::TouchMove(112, 5, 5), InputEvent::TouchUp(112), InputEvent::TouchUp(100)});
    EXPECT_EQ(input.TouchCount(), 10);
    EXPECT_EQ(input.GetTouch(0).phase, P::Ended);
    Tick({InputEvent::TouchDown(112, 2, 2), InputEvent::TouchDown(113, 2, 2)});
    EXPECT_EQ(input.TouchCount(), 10);
    EXPECT_EQ(input.GetTouch(9).fingerId, 112);
    EXPECT_EQ(input.GetTouch(9).phase, P::Began);
}

// What a tick shows of every pointer and of the keys used below, in words.
std::string Picture(const Input& input) {
    std::string out;
    for (const Touch& t : input.Pointers())
        out += std::to_string(t.fingerId) + (t.keyFinger ? "k " : " ") + TouchPhaseName(t.phase) +
               " " + std::to_string(t.position.x) + "," + std::to_string(t.position.y) + " d" +
               std::to_string(t.deltaPosition.x) + "," + std::to_string(t.deltaPosition.y) + "; ";
    for (const char* k : {"a", "b"})
        out += std::string(k) + (input.GetKey(k) ? "+" : "") + (input.GetKeyDown(k) ? "v" : "") +
               (input.GetKeyUp(k) ? "^" : "") + " ";
    return out;
}

TEST_F(InputTest, FoldingMovesNeverChangesWhatATickShows) {
    // The same random play twice, the second with hundreds of moves more, each superseded by a
    // later move of its finger: enough to make the queue fold, and the ticks must not notice.
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    Input folded;
    for (int tick = 0; tick < 400; ++tick) {
        std::vector<InputEvent> plain;
        for (int n = pick(7); n > 0; --n) {
            const int finger = pick(4);
            const float x = float(pick(50)), y = float(pick(50));
            switch (pick(12)) {
                case 0:
                case 1:
                    plain.push_back(InputEvent::TouchDown(finger, x, y));
                    break;
                case 2:
                    plain.push_back(InputEvent::TouchUp(finger));
                    break;
                case 3:
                    plain.push_back(InputEvent::TouchCancel(finger));
                    break;
                case 4:
                    plain.push_back(InputEvent::KeyDown(pick(2) ? "a" : "b"));
                    break;
                case 5:
                    plain.push_back(InputEvent::KeyUp(pick(2) ? "a" : "b"));
                    break;
                case 6:
                    if (pick(4) == 0) plain.push_back(InputEvent::FocusLost());
                    break;
                default:
                    plain.push_back(InputEvent::TouchMove(finger, x, y));
            }
        }
        std::vector<InputEvent> more;
        for (const InputEvent& e : plain) {
            if (e.type == InputEventType::TouchMove) {
                // Anywhere after the last thing that happened to its finger, or a focus loss.
                std::size_t from = more.size();
                while (from > 0) {
                    const InputEvent& before = more[from - 1];
                    const bool sameFinger = before.type != InputEventType::KeyDown &&
                                            before.type != InputEventType::KeyUp &&
                                            before.fingerId == e.fingerId;
                    if (before.type == InputEventType::FocusLost ||
                        (sameFinger && before.type != InputEventType::TouchMove))
                        break;
                    --from;
                }
                const auto at =
                    more.begin() + std::ptrdiff_t(from) + pick(int(more.size() - from) + 1);
                std::vector<InputEvent> superseded;
                for (int i = 0; i < 400; ++i)
                    superseded.push_back(
                        InputEvent::TouchMove(e.fingerId, float(pick(999)), float(pick(999))));
                more.insert(at, superseded.begin(), superseded.end());
            }
            more.push_back(e);
        }
        for (const InputEvent& e : plain) input.Queue(e);
        for (const InputEvent& e : more) folded.Queue(e);
        input.BeginTick(kTick);
        folded.BeginTick(kTick);
        ASSERT_EQ(Picture(folded), Picture(input)) << "tick " << tick;
    }
}

TEST_F(InputTest, AFingerOrKeyStormingByItselfDrainsWithinItsBudget) {
    // A thousand taps of one finger and presses of one key before one tick: past the budget
    // each collapses to one press, shown over two ticks as a quick tap is.
    for (int i = 0; i < 1000; ++i) {
        input.Queue(InputEvent::TouchDown(0, float(i), 1));
        input.Queue(InputEvent::TouchUp(0));
        input.Queue(InputEvent::KeyDown("a"));
        input.Queue(InputEvent::KeyUp("a"));
    }
    input.Queue(InputEvent::TouchDown(1, 5, 5));  // another finger is not held up by them
    input.BeginTick(kTick);
    EXPECT_EQ(Phases(), (std::vector<P>{P::Began, P::Began}));
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(999, 1));
    EXPECT_TRUE(input.GetKeyDown("a"));
    input.BeginTick(kTick);
    EXPECT_EQ(Phases(), (std::vector<P>{P::Ended, P::Stationary}));
    EXPECT_TRUE(input.GetKeyUp("a"));
    EXPECT_EQ(input.PendingEventCount(), 0u);

    // Within the budget every change keeps its tick: four taps take eight.
    for (int i = 0; i < 4; ++i) {
        input.Queue(InputEvent::TouchDown(2, 1, 1));
        input.Queue(InputEvent::TouchUp(2));
    }
    int began = 0;
    for (int tick = 0; tick < 8; ++tick) {
        input.BeginTick(kTick);
        began += input.GetTouch(1).phase == P::Began;
    }
    EXPECT_EQ(began, 4);
    EXPECT_EQ(input.PendingEventCount(), 0u);
    EXPECT_EQ(input.DroppedEventCount(), 0u);
}

TEST_F(InputTest, PastTheCapEachFingerAndKeyEndsAsItsEventsLeaveIt) {
    Tick({InputEvent::TouchDown(1, 1, 1), InputEvent::TouchDown(2, 2, 2),
          InputEvent::TouchDown(3, 3, 3), InputEvent::KeyDown("a")});
    // Far more than the cap before one tick. In the end: finger 1 cancelled, finger 2 lifted
    // and down again elsewhere, finger 3 still down where it went, finger 4 tapped (one press
    // kept), key "a" released, key "b" tapped; a focus loss in the middle touches all of them.
    for (std::size_t i = 0; i < Input::kMaxQueuedEvents; ++i) {
        input.Queue(InputEvent::TouchMove(3, float(i % 300), 3));
        input.Queue(InputEvent::TouchDown(4, 4, 4));
        input.Queue(InputEvent::TouchUp(4));
        if (i == 10) input.Queue(InputEvent::FocusLost());
        if (i == 20) input.Queue(InputEvent::TouchDown(3, 30, 30));
    }
    input.Queue(InputEvent::TouchDown(2, 20, 20));
    input.Queue(InputEvent::TouchMove(2, 21, 21));
    input.Queue(InputEvent::KeyDown("b"));
    input.Queue(InputEvent::KeyUp("b"));
    EXPECT_LE(input.PendingEventCount(), 2 * Input::kMaxQueuedEvents);
    input.BeginTick(kTick);
    EXPECT_EQ(Fingers(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Phases(), (std::vector<P>{P::Cancelled, P::Cancelled, P::Cancelled, P::Began}));
    EXPECT_TRUE(input.GetKeyUp("a"));
    EXPECT_TRUE(input.GetKeyDown("b"));
    input.BeginTick(kTick);
    // The second contacts of 2 and 3 come a tick later, as the once-a-tick rule has it.
    EXPECT_EQ(Fingers(), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(Phases(), (std::vector<P>{P::Ended, P::Began, P::Began}));
    EXPECT_EQ(input.GetTouch(1).position, glm::vec2(float((Input::kMaxQueuedEvents - 1) % 300), 3));
    EXPECT_EQ(input.GetTouch(2).position, glm::vec2(21, 21));
    EXPECT_TRUE(input.GetKeyUp("b"));
    input.BeginTick(kTick);
    EXPECT_EQ(Phases(), (std::vector<P>{P::Stationary, P::Stationary}));
    EXPECT_FALSE(input.GetKey("a") || input.GetKey("b"));
    EXPECT_EQ(input.PendingEventCount(), 0u);
    EXPECT_EQ(input.DroppedEventCount(), 0u);
}

TEST_F(InputTest, AFloodOfSeparateFingersAndKeysIsBoundedAndLeavesNothingHeld) {
    // A million events, each finger and key of its own: memory stays bounded, presses past
    // what a collapse keeps are dropped and counted, and two ticks later nothing is held.
    for (int i = 0; i < 250000; ++i) {
        input.Queue(InputEvent::TouchDown(100 + i, 1, 1));
        input.Queue(InputEvent::TouchUp(100 + i));
        input.Queue(InputEvent::KeyDown("k" + std::to_string(i)));
        input.Queue(InputEvent::KeyUp("k" + std::to_string(i)));
        ASSERT_LE(input.PendingEventCount(), 2 * Input::kMaxQueuedEvents);
    }
    EXPECT_GT(input.DroppedEventCount(), 0u);
    input.BeginTick(kTick);
    EXPECT_EQ(input.TouchCount(), int(Input::kMaxTouches));
    input.BeginTick(kTick);
    input.BeginTick(kTick);
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_FALSE(input.AnyKey());
    EXPECT_EQ(input.PendingEventCount(), 0u);

    for (int i = 0; i < 200; ++i) input.Queue(InputEvent::KeyDown("k" + std::to_string(i)));
    input.BeginTick(kTick);
    EXPECT_TRUE(input.GetKey("k63"));
    EXPECT_FALSE(input.GetKey("k64"));
}

TEST_F(InputTest, CursorRequestsSurviveReset) {
    EXPECT_EQ(input.GetCursorLockMode(), CursorLockMode::None);
    EXPECT_TRUE(input.IsCursorVisible());
    input.SetCursorLockMode(CursorLockMode::Locked);
    input.SetCursorVisible(false);
    Tick({InputEvent::KeyDown("d"), InputEvent::TouchDown(1, 0, 0)});
    input.Reset();
    input.BeginTick(kTick);
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_FALSE(input.AnyKey());
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input.GetCursorLockMode(), CursorLockMode::Locked);
    EXPECT_FALSE(input.IsCursorVisible());
}

}  // namespace
}  // namespace zorvi
