// Fingers through the real engine: buttons, sliders, drop-downs and what catches a press.
#include "platform/ui/tests/UiTestFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
using List = std::vector<std::string>;

// A button called `name` centred at (x, y), 100 x 60 px, reporting to the recorder.
std::string ButtonJson(const char* name, float x, float y, const std::string& extra = "") {
    // The name is the stem of the three bindings: "A" binds ADown, AUp and AClick. Both anchors
    // sit at the lower left corner, so the offset is the centre in pixels; a button at (100, 100)
    // covers x 50 to 150 and y 70 to 130. `extra` is pasted in after the components array, so it
    // must begin with its own comma, as the "children" case further down does.
    const std::string n = name;
    return R"({"name": ")" + n + R"(", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "offset": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "size": [100, 60]},
        {"type": "Image"},
        {"type": "Button", "onPointerDown": )" +
           Bind((n + "Down").c_str()) + R"(, "onPointerUp": )" + Bind((n + "Up").c_str()) +
           R"(, "onClick": )" + Bind((n + "Click").c_str()) + "}]" + extra + "}";
}

// Button A covers x 50 to 150 and B covers x 250 to 350, both with y from 70 to 130. The 100 px
// between them belong to neither, and the tests choose their finger positions from these ranges.
struct Buttons : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        LoadCanvas(ButtonJson("A", 100, 100) + "," + ButtonJson("B", 300, 100));
    }
};
}  // namespace

TEST_F(Buttons, DownThenUpThenClickWhenLiftedOverIt) {
    // The point is off the centre but inside A, so the press is decided by the rectangle and not
    // by the exact middle.
    Down(0, 105, 95);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down"}));
    EXPECT_TRUE(Get<Button>("/Canvas/A").IsPressed());
    // Up takes no position: the finger lifts where it last was, which is still over A. The release
    // must come before the click in the record.
    Up(0);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down", "A.up", "A.click"}));
    EXPECT_FALSE(Get<Button>("/Canvas/A").IsPressed());
}

// A press belongs to the button it began on. That button gets the release wherever the finger ends
// up, but a click also needs the finger to be over it at the lift.
TEST_F(Buttons, SlidingOffBeforeLiftingGivesNoClick) {
    Down(0, 100, 100);
    Tick();
    MoveTo(0, 300, 100);  // onto B: B gets nothing, A is not clicked
    Tick();
    // IsPressedOver asks for the finger to be over the button as well as holding it, so it turns
    // false here although A still waits for its release.
    EXPECT_FALSE(Get<Button>("/Canvas/A").IsPressedOver());
    Up(0);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down", "A.up"}));
}

TEST_F(Buttons, TwoFingersHoldTwoButtonsAndLetGoEachOnItsOwn) {
    // The ids 3 and 7 are neither zero-based nor adjacent, so a finger has to be found by its id.
    // Both presses arrive in one tick and must be reported in the order they were made.
    Down(3, 100, 100);
    Down(7, 300, 100);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down", "B.down"}));
    // The finger that came last leaves first. Lifting it must end only the hold on B and leave A
    // pressed.
    Up(7);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down", "B.down", "B.up", "B.click"}));
    EXPECT_TRUE(Get<Button>("/Canvas/A").IsPressed());
    Up(3);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down", "B.down", "B.up", "B.click", "A.up", "A.click"}));
}

TEST_F(Buttons, TwoFingersOnOneButtonHoldItUntilTheLastLifts) {
    Down(1, 90, 100);
    Tick();
    // Both fingers are inside A, at x 90 and 110. The second one joins a press that already
    // exists, so it adds no second A.down.
    Down(2, 110, 100);
    Tick();
    // Finger 2 still holds the button, so this lift reports nothing. The release and the click
    // both wait for the last finger.
    Up(1);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down"}));
    Up(2);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down", "A.up", "A.click"}));
}

TEST_F(Buttons, CancelledOrLostTouchesReleaseWithoutClick) {
    Down(0, 100, 100);
    Tick();
    // The finger is still over A when it is cancelled, so position alone would allow a click. A
    // cancelled touch must give the release only.
    Cancel(0);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down", "A.up"}));
    // The second half starts from an empty record, so its expected list names B alone.
    Calls().clear();
    Down(4, 300, 100);
    Tick();
    // This event names no finger. It has to release whatever is held, here finger 4 on B, or the
    // button would stay pressed with no lift to end it.
    engine.Input().Queue(InputEvent::FocusLost());
    Tick();
    EXPECT_EQ(Calls(), (List{"B.down", "B.up"}));
    EXPECT_FALSE(Get<Button>("/Canvas/B").IsPressed());
}

TEST_F(Buttons, AButtonHiddenWhileHeldStillGetsItsPointerUp) {
    Down(0, 100, 100);
    Tick();
    // The button goes inactive between the press and the lift. The release is still owed to it, so
    // that a down is matched by an up, but a hidden button is not clicked.
    At("/Canvas/A").SetActive(false);
    Up(0);
    Tick();
    EXPECT_EQ(Calls(), (List{"A.down", "A.up"}));
}

TEST_F(Buttons, NotInteractableSwallowsThePress) {
    Get<Button>("/Canvas/A").interactable = false;
    // The tap is at the centre of A, so it would record a down, an up and a click if the button
    // were interactable.
    Tap({100, 100});
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Buttons, AStormOfFingersLeavesNothingHeld) {
    // The fingers land 25 px apart from x = 60. Fingers 0 to 3 (60 to 135) start on A, 4 to 7 (160
    // to 235) in the gap, and 8 to 11 (260 to 335) on B, so both buttons are held by several
    // fingers at once.
    for (int f = 0; f < 12; ++f) Down(f, 60.0f + float(f) * 25.0f, 100);  // two beyond the cap
    Tick();
    for (int round = 0; round < 5; ++round) {
        // The remainder scatters the fingers in a repeatable way over x from -50 to 849, which
        // also takes some past the screen's edges. In round 0, finger 0 goes to -50 and finger 9
        // to 873 - 50 = 823.
        for (int f = 0; f < 12; ++f) MoveTo(f, float((f * 97 + round * 131) % 900) - 50, 100);
        Tick();
    }
    for (int f = 0; f < 12; ++f) Up(f);
    Tick(2);
    EXPECT_FALSE(Get<Button>("/Canvas/A").IsPressed());
    EXPECT_FALSE(Get<Button>("/Canvas/B").IsPressed());
    int downs = 0, ups = 0;
    for (const std::string& c : Calls()) {
        // ends_with gives a bool, which adds 1 for a match and 0 otherwise.
        downs += c.ends_with(".down");
        ups += c.ends_with(".up");
    }
    // One down for A and one for B: more fingers on a held button add none, and a finger that
    // slides onto a button later does not press it. The equal number of ups shows that each press
    // was ended.
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
}

// The scenes differ in child order, nesting, raycastTarget, sort order and the canvas's active
// flag, while the finger always presses the same point.
TEST_F(UiTest, TheTopmostElementGetsThePress) {
    // Each case: what covers the point (100, 100) above button A, and who should get the press.
    struct Case {
        const char* name;
        std::string scene;
        // `scene` goes inside the test canvas, while `roots` holds further top-level objects
        // beside it, which is how a case adds a second canvas.
        std::string roots;
        List expected;
    };
    const std::string a = ButtonJson("A", 100, 100);
    // B has exactly the same rectangle as A, so in the first two cases only the order of the
    // siblings can decide between them.
    const std::string bOverA = ButtonJson("B", 100, 100);
    const Case cases[] = {
        {"later sibling on top", a + "," + bOverA, "", {"B.down"}},
        {"earlier sibling below", bOverA + "," + a, "", {"A.down"}},
        {"a child's image presses its button",
         ButtonJson("A", 100, 100, R"(, "children": [{"name": "Icon", "components": [
             {"type": "UiRect", "size": [20, 20]}, {"type": "Image"}]}])"),
         "",
         {"A.down"}},
        {"an image that lets fingers through",
         a + R"(, {"name": "Veil", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "Image", "raycastTarget": false}]})",
         "",
         {"A.down"}},
        {"an image that blocks",
         a + R"(, {"name": "Veil", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "Image"}]})",
         "",
         {}},
        {"a canvas with a higher sort order, created earlier",
         a,
         R"({"name": "Top", "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
             {"name": "B", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "offset": [100, 100], "size": [50, 50]}, {"type": "Button", "onPointerDown": )" +
             Bind("BDown") + "}]}]}",
         {"B.down"}},
        {"an inactive canvas catches nothing",
         a,
         R"({"name": "Top", "active": false, "components": [{"type": "Canvas", "sortOrder": 5}],
             "children": [{"name": "B", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "offset": [100, 100]}, {"type": "Button", "onPointerDown": )" +
             Bind("BDown") + "}]}]}",
         {"A.down"}},
    };
    for (const Case& c : cases) {
        // Nothing in the loop clears the record, so comparing with one case's list needs
        // LoadCanvas to begin with an empty one.
        LoadCanvas(c.scene, c.roots);
        Down(0, 100, 100);
        Tick();
        EXPECT_EQ(Calls(), c.expected) << c.name;
        // The finger is lifted before the next scene is loaded, so that the next Down is a new
        // press and not a finger already held.
        Up(0);
        Tick();
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
// A 400 px slider from x = 200 to 600 at y = 300, with the conventional children.
const char* kSlider = R"({"name": "Volume", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "offset": [400, 300], "size": [400, 30]},
        {"type": "Slider", "onValueChanged": )";
// This text begins by closing the slider component and its components array, so it must follow
// kSlider and the binding directly. The fill area is stretched with a height of -10, which makes
// it 30 - 10 = 20 px high.
const char* kSliderChildren = R"(}],
    "children": [
        {"name": "Background", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
            {"type": "Image"}]},
        {"name": "Fill Area", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, -10]}],
         "children": [{"name": "Fill", "components": [{"type": "UiRect"}, {"type": "Image"}]}]},
        {"name": "Handle Slide Area", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}],
         "children": [{"name": "Handle", "components": [{"type": "UiRect", "size": [30, 30]},
             {"type": "Image", "shape": "circle"}]}]}]})";

struct Sliders : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        LoadCanvas(std::string(kSlider) + Bind("Value") + kSliderChildren);
    }
    Slider& slider() { return Get<Slider>("/Canvas/Volume"); }
};
}  // namespace

TEST_F(Sliders, ADragJumpsToTheFingerAndFollowsIt) {
    // The value is the finger's share of the width: (300 - 200) / 400 = 0.25. The press itself
    // already sets it, before any movement.
    Down(0, 300, 300);  // a quarter of the way
    Tick();
    EXPECT_FLOAT_EQ(slider().value, 0.25f);
    // (500 - 200) / 400 = 0.75. The change in y has no effect on the value.
    MoveTo(0, 500, 310);
    Tick();
    EXPECT_FLOAT_EQ(slider().value, 0.75f);
    MoveTo(0, 900, 200);  // past the end, and off the slider: the drag still holds it
    Tick();
    Up(0);
    Tick();
    EXPECT_FLOAT_EQ(slider().value, 1.0f);
    // There is one event for each changed value. The finger at 900 would give 1.75 and is clamped
    // to 1, and lifting it adds no event.
    EXPECT_EQ(Calls(), (List{"value:0.250000", "value:0.750000", "value:1.000000"}));
    // The fill spans the fill area up to the value; the handle sits at the value.
    const PixelRect fill = Get<UiRect>("/Canvas/Volume/Fill Area/Fill").Rect();
    EXPECT_FLOAT_EQ(fill.x, 200.0f);
    EXPECT_FLOAT_EQ(fill.width, 400.0f);
    EXPECT_FLOAT_EQ(fill.height, 20.0f);
    EXPECT_FLOAT_EQ(At("/Canvas/Volume/Handle Slide Area/Handle").Position().x, 600.0f);
}

TEST_F(Sliders, ValueWrittenByCodeMovesTheFillAtTheNextTick) {
    // Writing the field bypasses SetValue, and with it the event. The layout reads the field in
    // the tick, giving a fill of 0.5 * 400 = 200 px.
    slider().value = 0.5f;  // the health bar does this: no event
    Tick();
    EXPECT_FLOAT_EQ(Get<UiRect>("/Canvas/Volume/Fill Area/Fill").Rect().width, 200.0f);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Sliders, SetValueClampsRoundsAndFiresOnlyOnChange) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    // The less obvious rows: 2.5 rounds up to 3 and not to the even 2, NaN becomes the minimum,
    // and an empty range of 2 to 2 gives 2 for any input.
    const Case cases[] = {
        {0, 1, false, 5.0f, 1.0f}, {0, 1, false, -2.0f, 0.0f}, {0, 1, false, 0.3f, 0.3f},
        {0, 10, true, 3.6f, 4.0f}, {0, 10, true, 2.5f, 3.0f},  {0, 10, true, 12.0f, 10.0f},
        {1, 5, false, NAN, 1.0f},  {2, 2, false, 9.0f, 2.0f},
    };
    for (const Case& c : cases) {
        Slider& s = slider();
        s.minValue = c.min;
        s.maxValue = c.max;
        s.wholeNumbers = c.whole;
        s.value = -100.0f;  // outside every range, so each SetValue is a change
        Calls().clear();
        // The event depends on the value after clamping and rounding. Setting 3.6 stores 4, and
        // the second 3.6 gives 4 again, so it counts as no change although 3.6 and 4 differ.
        s.SetValue(c.set);
        EXPECT_FLOAT_EQ(s.value, c.expected) << c.set;
        EXPECT_EQ(Calls().size(), 1u) << c.set;
        s.SetValue(c.set);  // the same again: no event
        EXPECT_EQ(Calls().size(), 1u) << c.set;
    }
}

TEST_F(UiTest, ABareSliderDrawsItsOwnTrackAndMapsFingersToIt) {
    // Here the tail closes the component itself and adds no children, so the slider has no fill or
    // handle objects and must draw its own.
    LoadCanvas(std::string(kSlider) + Bind("Value") + R"(, "minValue": 0, "maxValue": 10,
        "wholeNumbers": true}]})");
    Slider& s = Get<Slider>("/Canvas/Volume");
    const PixelRect track = s.TrackRect();
    EXPECT_GT(track.x, 200.0f);  // one knob radius in from each end
    // The finger is measured against the inset track and not the whole rectangle. A share of 0.62
    // on 0 to 10 is 6.2, which rounds to 6.
    Down(0, track.x + track.width * 0.62f, 300);
    Tick();
    EXPECT_FLOAT_EQ(s.value, 6.0f);
    RenderFrame frame;
    ui.AppendDrawList(engine, frame);
    ASSERT_GE(frame.ui.size(), 5u);  // track, fill, shadow, edge, knob
    // The fill follows the rounded value, so it is 0.6 of the track and not the 0.62 where the
    // finger is.
    EXPECT_FLOAT_EQ(std::get<UiQuad>(frame.ui[1]).rect.width, track.width * 0.6f);
}

// ---------------------------------------------------------------------------------------------

namespace {
// The control covers x 300 to 500 and y 280 to 320. Button A, at y 120 to 180, lies where the list
// opens, so a tap on a row can show whether the list hides what is under it.
struct Dropdowns : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        LoadCanvas(R"({"name": "Shot", "components": [
            {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "offset": [400, 300], "size": [200, 40]},
            {"type": "Image"},
            {"type": "Dropdown", "options": ["Homing", "Spread", "Laser"], "onValueChanged": )" +
                   Bind("Index") + R"(}],
            "children": [{"name": "Label", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-20, 0]}, {"type": "Text"}]}]},)" +
                   ButtonJson("A", 400, 150));
    }
    Dropdown& dropdown() { return Get<Dropdown>("/Canvas/Shot"); }
    // The centre of option `i` of the open list.
    Vec2 Row(int i) {
        // The geometry is asked for on each call, so a row is found wherever the list has opened.
        // Since y grows upwards, later rows have a smaller y: with a first row top of 270 and rows
        // of 40, the centre of row 2 would be 270 - 2.5 * 40 = 170.
        const UiSystem::ListGeometry g = UiSystem::ListOf(dropdown());
        return {g.panel.x + g.panel.width * 0.5f, g.firstRowTop - (float(i) + 0.5f) * g.rowHeight};
    }
};
}  // namespace

TEST_F(Dropdowns, AClickOpensTheListAndAnOptionIsChosen) {
    // The label has no text in the scene. The tick fills it with the option of the starting value,
    // 0.
    Tick();
    EXPECT_EQ(Get<Text>("/Canvas/Shot/Label").text, "Homing");
    Tap({400, 300});
    ASSERT_TRUE(dropdown().IsExpanded());
    EXPECT_EQ(ui.OpenDropdown(), &dropdown());
    const UiSystem::ListGeometry g = UiSystem::ListOf(dropdown());
    // The lower edge of the control is 300 - 40 / 2 = 280.
    EXPECT_LT(g.panel.y + g.panel.height, 280.0f);  // below the control
    EXPECT_EQ(g.rows, 3);
    // The list lies over button A: a tap on "Laser" chooses it and does not press A.
    Tap(Row(2));
    EXPECT_FALSE(dropdown().IsExpanded());
    EXPECT_EQ(dropdown().value, 2);
    EXPECT_EQ(Calls(), (List{"index:2"}));
    EXPECT_EQ(Get<Text>("/Canvas/Shot/Label").text, "Laser");
    // Choosing the selected option again changes nothing and fires nothing.
    Tap({400, 300});
    Tap(Row(2));
    EXPECT_EQ(Calls(), (List{"index:2"}));
}

TEST_F(Dropdowns, AClickElsewhereOnlyClosesTheList) {
    Tap({400, 300});
    ASSERT_TRUE(dropdown().IsExpanded());
    // This point is outside the control, its list and button A, so closing the list is the only
    // effect it can have.
    Tap({700, 550});
    EXPECT_FALSE(dropdown().IsExpanded());
    EXPECT_EQ(dropdown().value, 0);
    Tap({400, 300});
    Tap({400, 300});  // on the control itself: closes it
    EXPECT_FALSE(dropdown().IsExpanded());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Dropdowns, TheListOpensAboveWhenThereIsNoRoomBelow) {
    // The control now covers y 20 to 60, which leaves 20 px below it, too little for the three
    // rows.
    At("/Canvas/Shot").SetPosition({400, 40, 0});
    dropdown().Show();
    const UiSystem::ListGeometry g = UiSystem::ListOf(dropdown());
    // panel.y is the lower edge of the list, so the whole list is above the control's top at 60.
    EXPECT_GT(g.panel.y, 60.0f);
    Tap(Row(1));
    EXPECT_EQ(dropdown().value, 1);
}

TEST_F(Dropdowns, SetValueClampsAndFiresOnlyOnChange) {
    // With three options the last index is 2, so 10 becomes 2 and -3 becomes 0. The final call
    // sets the 0 that is already there and adds nothing to the record.
    dropdown().SetValue(10);
    EXPECT_EQ(dropdown().value, 2);
    dropdown().SetValue(-3);
    EXPECT_EQ(dropdown().value, 0);
    dropdown().SetValue(0);
    EXPECT_EQ(Calls(), (List{"index:2", "index:0"}));
}

TEST_F(Dropdowns, HidingTheDropdownClosesItsList) {
    dropdown().Show();
    At("/Canvas/Shot").SetActive(false);
    // No tick has run since the control was hidden, so the list must already count as closed here.
    // If it stayed open, it would take the tap meant for A.
    EXPECT_EQ(ui.OpenDropdown(), nullptr);
    Tap({400, 150});  // the button below answers again
    EXPECT_EQ(Calls(), (List{"A.down", "A.up", "A.click"}));
}
