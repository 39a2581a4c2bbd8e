/*
 * Feeds made-up gamepad readings to WebGamepads frame by frame and compares the key events that
 * come out, written as text. Pad builds one reading, and Frame runs one Update and formats its
 * events, so a test is a series of Frame calls on the same WebGamepads. What was down after one
 * call decides what the next reports: input still held gives nothing, and a pad missing from the
 * readings gives key-ups. The order of calls within a test therefore matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/backends/web/WebGamepads.h"

namespace zorvi {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A standard pad with 17 buttons and 4 axes at rest unless given. The index is a double so that
// tests can pass NaN or 1e300.
PadReading Pad(double index, std::vector<int> buttons = {}, std::array<double, 4> axes = {}) {
    PadReading r;
    r.index = index;
    r.standard = true;
    r.buttonCount = 17;
    r.axisCount = 4;
    // Button b is bit b, so {0, 13} gives 1 + 8192 = 8193. The shift needs b in 0 to 31.
    for (int b : buttons) r.pressed |= 1u << b;
    r.axes = axes;
    return r;
}

// The events of one frame, as text.
std::vector<std::string> Frame(WebGamepads& pads, const std::vector<PadReading>& readings,
                               bool* pressed = nullptr) {
    std::vector<InputEvent> out;
    const bool down = pads.Update(readings, out);
    if (pressed) *pressed = down;
    std::vector<std::string> text;
    for (const InputEvent& e : out) text.push_back(FormatInputEvent(e));
    return text;
}

using Keys = std::vector<std::string>;

TEST(WebGamepads, StandardButtonsAndSticksPressTheDesktopKeys) {
    struct Case {
        std::vector<int> buttons;
        std::array<double, 4> axes;
        Keys down;
    };
    // The keys stand in the order their events must come, since the vectors are compared whole.
    // Axes 0 and 1 press the letters and axes 2 and 3 the arrows; negative y is up, so {0, -1, 0,
    // 0} gives w.
    const Case cases[] = {
        {{0}, {}, {"keyDown space"}},
        {{1}, {}, {"keyDown j", "keyDown backspace"}},
        {{2, 3}, {}, {"keyDown k", "keyDown q"}},
        {{4, 5}, {}, {"keyDown u", "keyDown i"}},
        {{8}, {}, {"keyDown escape"}},
        {{9}, {}, {"keyDown escape"}},
        {{12, 15}, {}, {"keyDown up", "keyDown right"}},
        {{13, 14}, {}, {"keyDown down", "keyDown left"}},
        {{}, {0, -1, 0, 0}, {"keyDown w"}},
        {{}, {-0.9, 0, 0.8, 0.7}, {"keyDown a", "keyDown right", "keyDown down"}},
        // Triggers, stick clicks, home and the rest press nothing; a slight push is no push.
        {{6, 7, 10, 11, 16, 20, 31}, {0.3, -0.3, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.buttons));
        WebGamepads pads;
        bool pressed = false;
        EXPECT_EQ(Frame(pads, {Pad(0, c.buttons, c.axes)}, &pressed), c.down);
        // Update returns true only for a frame in which some key went down.
        EXPECT_EQ(pressed, !c.down.empty());
        EXPECT_EQ(Frame(pads, {Pad(0, c.buttons, c.axes)}), Keys{}) << "held: nothing new";
        // Unplugged mid-press: every key it held goes up.
        Keys up;
        // "keyDown " is 8 characters long, so "keyDown space" leaves "space" and becomes "keyUp
        // space".
        for (const std::string& d : c.down) up.push_back("keyUp " + d.substr(8));
        Keys released = Frame(pads, {});
        // Both sides are sorted because the order of releases is left open here.
        std::sort(released.begin(), released.end());
        std::sort(up.begin(), up.end());
        EXPECT_EQ(released, up);
    }
}

TEST(WebGamepads, OnlyPadsWithTheStandardOrAPlainLayoutAreRead) {
    struct Case {
        bool standard;
        int buttons, axes;
        bool read;
    };
    // A standard pad may have as few as 4 buttons and no axes; any other must have 16 or 17
    // buttons and exactly 4 axes.
    const Case cases[] = {{true, 17, 4, true},   {true, 4, 0, true},    {false, 16, 4, true},
                          {false, 17, 4, true},  {false, 12, 6, false}, {false, 18, 4, false},
                          {false, 16, 2, false}, {false, 0, 0, false}};
    for (const Case& c : cases) {
        PadReading r = Pad(0, {0});
        r.standard = c.standard;
        r.buttonCount = c.buttons;
        r.axisCount = c.axes;
        EXPECT_EQ(PadIsReadable(r), c.read) << c.standard << " " << c.buttons << " " << c.axes;
        WebGamepads pads;
        // Only button 0 is pressed, so a pad that is read gives the single event "keyDown space".
        EXPECT_EQ(Frame(pads, {r}).size(), c.read ? 1u : 0u);
    }
    // A pad that stops being readable (its mapping went away) lets go as if unplugged.
    WebGamepads pads;
    Frame(pads, {Pad(0, {2})});
    PadReading odd = Pad(0, {2});
    odd.standard = false;
    odd.buttonCount = 12;
    EXPECT_EQ(Frame(pads, {odd}), Keys{"keyUp k"});
}

TEST(WebGamepads, StrayReadingsGetSafeDefaults) {
    WebGamepads pads;
    // Odd indices are skipped, non-finite axes rest, and a repeated index keeps its first.
    EXPECT_EQ(Frame(pads, {Pad(kNaN, {0}), Pad(-1, {0}), Pad(64, {0}), Pad(1e300, {0}),
                           Pad(2, {}, {-1, 1, 0, 0}), Pad(3, {2}), Pad(3, {3}),
                           Pad(4, {}, {kNaN, -INFINITY, INFINITY, kNaN})}),
              (Keys{"keyDown a", "keyDown s", "keyDown k"}));
    // A NaN where a pushed stick was lets it go.
    EXPECT_EQ(Frame(pads, {Pad(2, {}, {kNaN, kNaN, 0, 0}), Pad(3, {2})}),
              (Keys{"keyUp a", "keyUp s"}));
    // More pads than the game keeps: the first ones play.
    std::vector<PadReading> many;
    // Pads 0 to 9 hold button 0 (space) and pads 10 to 19 hold button 3 (q).
    for (int i = 0; i < 20; ++i) many.push_back(Pad(i, {i < 10 ? 0 : 3}));
    // Ten pads press space, yet it goes down once. Pad 3 swapped button 2 for 0, hence the keyUp
    // for k, and the absence of q shows that none of pads 10 to 19 was kept.
    EXPECT_EQ(Frame(pads, many), (Keys{"keyDown space", "keyUp k"}));
}

TEST(WebGamepads, AStormOfChangesEndsWithEveryKeyUp) {
    WebGamepads pads;
    int downs = 0, ups = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        // The unsigned product wraps, which scatters the bits from frame to frame but repeats
        // exactly on each run.
        const uint32_t bits = uint32_t(frame * 2654435761u);
        PadReading r = Pad(frame % 3);
        r.pressed = bits;
        r.axes = {std::sin(frame * 0.7), std::cos(frame * 1.3), (frame % 5) - 2.0, kNaN};
        // The two indices always differ, and the third of 0, 1 and 2 is left out, so pads also
        // come and go during the storm.
        for (const std::string& e : Frame(pads, {r, Pad((frame + 1) % 3, {frame % 16})}))
            (e.rfind("keyDown", 0) == 0 ? downs : ups)++;
    }
    // An empty frame unplugs whatever is left, which must release the last held keys before the
    // counts can match.
    for (const std::string& e : Frame(pads, {})) (e.rfind("keyDown", 0) == 0 ? downs : ups)++;
    EXPECT_GT(downs, 1000);
    EXPECT_EQ(downs, ups);
    EXPECT_EQ(Frame(pads, {}), Keys{});
}

TEST(WebGamepads, AfterReleasingAllWhatIsStillHeldCountsOnlyOnceLetGo) {
    WebGamepads pads;
    const PadReading held = Pad(0, {0, 13}, {0, -1, 0, 0});
    Frame(pads, {held, Pad(1, {2})});
    std::vector<InputEvent> out;
    pads.ReleaseAll(out);
    // Space, down and w from pad 0 and k from pad 1.
    EXPECT_EQ(out.size(), 4u);
    // Starts as true so that the check below proves Update reported false.
    bool pressed = true;
    EXPECT_EQ(Frame(pads, {held, Pad(1)}, &pressed), Keys{});
    EXPECT_FALSE(pressed) << "coming back presses nothing by itself";
    // Let go of A and half let go of the stick: A counts again, the stick only once it rests.
    EXPECT_EQ(Frame(pads, {Pad(0, {13}, {0, -0.4, 0, 0}), Pad(1)}), Keys{});
    // The stick went from -1 to -0.4 and back without resting, so w stays silent. Button 13 was
    // never let go, so down is missing here and in the frames below.
    EXPECT_EQ(Frame(pads, {Pad(0, {0, 13}, {0, -1, 0, 0}), Pad(1)}), Keys{"keyDown space"});
    EXPECT_EQ(Frame(pads, {Pad(0, {0, 13}, {0, 0, 0, 0}), Pad(1)}), Keys{});
    EXPECT_EQ(Frame(pads, {Pad(0, {0, 13}, {0, -1, 0, 0}), Pad(1, {2})}),
              (Keys{"keyDown w", "keyDown k"}));
}

}  // namespace
}  // namespace zorvi
