// Layout, screen points, the draw list, textures, text fitting and faulty data.
#include <cmath>
#include <fstream>
#include <limits>

#include "platform/core/SceneBuilder.h"
#include "platform/render/Font.h"
#include "platform/render/Png.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/tests/UiTestFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// x and y are the lower left corner, since y grows upwards. `what` goes into each message to tell
// which of a test's rectangles is wrong.
void ExpectRect(const PixelRect& r, float x, float y, float w, float h, const char* what) {
    EXPECT_FLOAT_EQ(r.x, x) << what;
    EXPECT_FLOAT_EQ(r.y, y) << what;
    EXPECT_FLOAT_EQ(r.width, w) << what;
    EXPECT_FLOAT_EQ(r.height, h) << what;
}

// A 300 x 200 panel in the middle of the screen with a title, a button and a hidden page.
const char* kPanel = R"({"name": "Panel", "components": [{"type": "UiRect", "size": [300, 200]},
        {"type": "Image", "colour": [0.9, 0.9, 0.95, 0.9]}],
    "children": [
        {"name": "Title", "components": [
            {"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "offset": [0, -30], "size": [280, 40]},
            {"type": "Text", "text": "Settings", "fontSize": 28, "bold": true,
             "alignment": "upperCenter"}]},
        {"name": "OK", "components": [
            {"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "offset": [0, 40], "size": [120, 44]},
            {"type": "Image", "shape": "rect", "colour": [0.3, 0.5, 0.9]},
            {"type": "Button"}]},
        {"name": "Hidden", "active": false, "components": [
            {"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "offset": [-10, 10], "size": [20, 20]},
            {"type": "Image"}]}]})";
}  // namespace

TEST_F(UiTest, TheDrawListHoldsThePanelsQuadsAndTexts) {
    LoadCanvas(kPanel);
    RenderFrame frame;
    ui.AppendDrawList(engine, frame);
    // A parent is drawn before its children and siblings in scene order, so the indices are 0 for
    // the panel, 1 for the title and 2 for the button. The assertion keeps the indexing below in
    // range.
    ASSERT_EQ(frame.ui.size(), 3u);  // the hidden page draws nothing
    const auto& panel = std::get<UiQuad>(frame.ui[0]);
    // The screen is 800 x 600 and the panel is centred on (400, 300): 400 - 150 = 250 and 300 -
    // 100 = 200.
    ExpectRect(panel.rect, 250, 200, 300, 200, "panel");
    EXPECT_EQ(panel.colour, Vec4(0.9f, 0.9f, 0.95f, 0.9f));
    // The panel names no shape, so this is the default rounded corner. The button asks for "rect"
    // and gets a radius of 0.
    EXPECT_FLOAT_EQ(panel.cornerRadius, theme::kCornerRadius);
    const auto& title = std::get<UiText>(frame.ui[1]);
    EXPECT_EQ(title.text, "Settings");
    // The title hangs from the panel's top middle at (400, 400). Its centre is 30 lower at y =
    // 370, so its corner is at 400 - 140 = 260 and 370 - 20 = 350.
    ExpectRect(title.rect, 260, 350, 280, 40, "title");
    EXPECT_FLOAT_EQ(title.fontSize, 28.0f);
    EXPECT_TRUE(title.bold);
    // The single word "upperCenter" is split into a horizontal and a vertical alignment.
    EXPECT_EQ(title.hAlign, HAlign::Centre);
    EXPECT_EQ(title.vAlign, VAlign::Top);
    EXPECT_EQ(title.colour, theme::kText);
    const auto& ok = std::get<UiQuad>(frame.ui[2]);
    // The button is anchored to the panel's bottom middle at (400, 200). Its centre is (400, 240),
    // so its corner is at 400 - 60 = 340 and 240 - 22 = 218.
    ExpectRect(ok.rect, 340, 218, 120, 44, "button");
    EXPECT_FLOAT_EQ(ok.cornerRadius, 0.0f);
    // The scene gives three colour components, and the fourth, alpha, is filled in as 1.
    EXPECT_EQ(ok.colour, Vec4(0.3f, 0.5f, 0.9f, 1.0f));

    // Held down, the button's image is tinted; an inactive canvas draws nothing at all.
    Down(0, 400, 240);
    Tick();
    // AppendDrawList adds to what the frame already holds. Without clearing, index 2 would still
    // be the button drawn before the press.
    frame.ClearDraws();
    ui.AppendDrawList(engine, frame);
    EXPECT_EQ(std::get<UiQuad>(frame.ui[2]).colour,
              Vec4(0.3f, 0.5f, 0.9f, 1.0f) * theme::kPressedTint);
    At("/Canvas").SetActive(false);
    frame.ClearDraws();
    ui.AppendDrawList(engine, frame);
    EXPECT_TRUE(frame.ui.empty());
}

TEST_F(UiTest, CanvasesDrawBySortOrderAndAnOpenListOnTop) {
    // Canvas "Over" comes first in the scene but has the higher sort order, so scene order alone
    // would draw its red dot too early.
    LoadScene(R"({"objects": [
        {"name": "Over", "position": [10, 20, 0], "components": [{"type": "Canvas", "sortOrder": 2}],
         "children": [{"name": "Dot", "components": [{"type": "UiRect"},
             {"type": "Image", "colour": [1, 0, 0]}]}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Pick", "components": [{"type": "UiRect", "size": [200, 40]},
                {"type": "Dropdown", "options": ["One", "Two"]}]}]}]})");
    EXPECT_EQ(At("/Over").Position(), Vec3(0.0f));  // a canvas always sits at the origin
    Get<Dropdown>("/Canvas/Pick").Show();
    RenderFrame frame;
    ui.AppendDrawList(engine, frame);
    // Field (edge, surface), caption, arrow; then the red dot; then the list.
    ASSERT_GT(frame.ui.size(), 5u);
    // The dropdown has no label child, so it draws its own field: edge and surface at 0 and 1, the
    // caption at 2 and the arrow at 3. The dot from the other canvas then follows at 4.
    EXPECT_EQ(std::get<UiText>(frame.ui[2]).text, "One");
    EXPECT_EQ(std::get<UiQuad>(frame.ui[4]).colour, Vec4(1, 0, 0, 1));
    std::vector<std::string> listTexts;
    // Everything from index 5 on belongs to the open list, although its canvas was drawn before
    // the dot. Quads are passed over, since only the order of the texts is checked.
    for (size_t i = 5; i < frame.ui.size(); ++i)
        if (const auto* t = std::get_if<UiText>(&frame.ui[i])) listTexts.push_back(t->text);
    // "One" is the selected option, so its row has an extra text between the two option names.
    EXPECT_EQ(listTexts, (std::vector<std::string>{"One", "\xE2\x9C\x93", "Two"}));
}

TEST_F(UiTest, AnchoredElementsFollowTheScreenAndGameMovesAreKept) {
    LoadCanvas(R"({"name": "Corner", "components": [
            {"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "offset": [-50, -30], "size": [80, 40]}],
         "children": [{"name": "Badge", "components": [{"type": "UiRect", "offset": [10, 0]}]}]},
        {"name": "Knob", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "offset": [100, 100]}]},
        {"name": "Veil", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}]},
        {"name": "Later", "active": false, "components": [
            {"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "offset": [-20, 20]}]},
        {"name": "Shown", "components": [{"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "offset": [-20, 20]}]})");
    // The corner is anchored to the top right of the 800 x 600 screen: 800 - 50 = 750 and 600 - 30
    // = 570.
    EXPECT_EQ(At("/Canvas/Corner").Position(), Vec3(750, 570, 0));
    // A rectangle without anchors is placed from its parent's centre, so the badge is at 750 + 10
    // = 760 and follows its parent on every new layout.
    EXPECT_EQ(At("/Canvas/Corner/Badge").Position(), Vec3(760, 570, 0));
    At("/Canvas/Knob").SetPosition({130, 90, 0});  // as the joystick handle follows a finger
    // This element sits out the resize after having been shown once, while "Later" has never been
    // active.
    At("/Canvas/Shown").SetActive(false);
    // With an unchanged screen these ticks must not write the authored offset back over the
    // position the game has set.
    Tick(3);
    EXPECT_EQ(At("/Canvas/Knob").Position(), Vec3(130, 90, 0));

    // A new size makes the next tick lay the elements out again from their anchors and offsets.
    // The knob thereby loses its moved position and returns to (100, 100).
    engine.SetScreenSize(1000, 500);
    Tick();
    EXPECT_EQ(At("/Canvas/Corner").Position(), Vec3(950, 470, 0));
    EXPECT_EQ(At("/Canvas/Corner/Badge").Position(), Vec3(960, 470, 0));
    EXPECT_EQ(At("/Canvas/Knob").Position(), Vec3(100, 100, 0));
    ExpectRect(Get<UiRect>("/Canvas/Veil").Rect(), 0, 0, 1000, 500, "veil");
    // Shown first after the resize, or hidden during it: both at the new corner.
    At("/Canvas/Later").SetActive(true);
    At("/Canvas/Shown").SetActive(true);
    // No tick runs after activation, so the position must be right as soon as the object is shown:
    // 1000 - 20 = 980, and 20 up from the bottom.
    EXPECT_EQ(At("/Canvas/Later").Position(), Vec3(980, 20, 0));
    EXPECT_EQ(At("/Canvas/Shown").Position(), Vec3(980, 20, 0));
}

TEST_F(UiTest, ScreenPointOfGivesTheCentreOfTheRect) {
    LoadCanvas(kPanel, R"({"name": "Thing", "position": [5, 6, 7]})");
    EXPECT_EQ(engine.ScreenPointOf(At("/Canvas/Panel/OK")), Vec2(400, 240));
    // The panel's lower right corner is (550, 200), and the offset (-10, 10) gives (540, 210). An
    // inactive element therefore has a usable place too.
    EXPECT_EQ(engine.ScreenPointOf(At("/Canvas/Panel/Hidden")), Vec2(540, 210));  // not shown yet
    // The canvas object itself is at the origin, but as an element its rectangle is the whole
    // screen, whose centre this is.
    EXPECT_EQ(engine.ScreenPointOf(At("/Canvas")), Vec2(400, 300));
    EXPECT_EQ(engine.ScreenPointOf(At("/Thing")), Vec2(5, 6));  // not an element: its position
    // The point must come from the current screen and not from the last layout. The panel's centre
    // is now (500, 400) and its bottom is at 300, so the button's centre is 300 + 40 = 340.
    engine.SetScreenSize(1000, 800);  // before the next tick lays out again
    EXPECT_EQ(engine.ScreenPointOf(At("/Canvas/Panel/OK")), Vec2(500, 340));
}

TEST_F(UiTest, TexturesLoadOnceAndAMissingFileDrawsFlat) {
    // Two by two pixels with four bytes each, every byte set to 200.
    const std::vector<std::uint8_t> pixels(2 * 2 * 4, 200);
    ASSERT_TRUE(SavePng((assets.path / "textures" / "dot.png").string(), 2, 2, pixels));
    TextureCache cache;
    const std::string folder = (assets.path / "textures").string();
    const UiTexture& dot = cache.Get(folder, "dot.png", engine.Log());
    EXPECT_TRUE(dot.loaded);
    EXPECT_EQ(dot.width, 2);
    // Without a renderer nothing can be uploaded, so the handle is 0 even though the picture was
    // loaded from disk.
    EXPECT_EQ(cache.Handle(folder, "dot.png", nullptr, engine.Log()), 0u);  // no renderer
    // A name that climbs out of the folder comes back as a texture that is not loaded, and the
    // caller needs no check of its own.
    EXPECT_FALSE(cache.Get(folder, "../scenes/Test.json", engine.Log()).loaded);
    // Subfolders and spaces are allowed in a name.
    for (const char* name : {"dot.png", "a/b.png", "Joystick Base.png"})
        EXPECT_TRUE(TextureCache::IsSafeName(name)) << name;
    // Refused are the empty name, an absolute path, a step to the parent folder at the start or in
    // the middle, and a name with a leading dot.
    for (const char* name : {"", "/etc/x.png", "../x.png", "a/../../x.png", ".hidden"})
        EXPECT_FALSE(TextureCache::IsSafeName(name)) << name;

    // A name that names no file fails the load; a file that is no PNG draws flat.
    std::ofstream(assets.path / "textures" / "nope.png") << "not a picture";
    LoadCanvas(R"({"name": "Pic", "components": [{"type": "UiRect"},
        {"type": "Image", "texture": "nope.png", "colour": [0, 1, 0]}]})");
    // The count is taken after the scene has loaded, so messages from loading are left out and
    // only those from drawing are measured.
    const size_t before = engine.Log().History().size();
    RenderFrame frame;
    ui.AppendDrawList(engine, frame);
    // The second draw would report the bad file again if the failure were not remembered. Exactly
    // one new message is expected for the two quads.
    ui.AppendDrawList(engine, frame);
    ASSERT_EQ(frame.ui.size(), 2u);
    // Texture 0 means a plain quad, so the image still appears in its own colour.
    EXPECT_EQ(std::get<UiQuad>(frame.ui[1]).texture, 0u);
    EXPECT_EQ(std::get<UiQuad>(frame.ui[1]).colour, Vec4(0, 1, 0, 1));
    ASSERT_EQ(engine.Log().History().size(), before + 1);
    EXPECT_NE(LastLog().find("nope.png"), std::string::npos);
}

TEST_F(UiTest, BestFitShrinksTextUntilItFitsAndMeasuresOnlyOnChange) {
    LoadCanvas(R"({"name": "Line", "components": [{"type": "UiRect", "size": [200, 60]},
        {"type": "Text", "text": "A long line of text for a small box", "fontSize": 40,
         "wrap": false, "bestFit": true}]})");
    Text& t = Get<Text>("/Canvas/Line");
    // Wrapping is off, so the text stays on one line and the box's width of 200 is what forces it
    // below the authored 40.
    const float fitted = t.DrawnFontSize();
    EXPECT_LT(fitted, 40.0f);
    EXPECT_GE(fitted, theme::kMinFitFontSize);
    const Font* font = ui.Fonts().GetFont(false);
    ASSERT_NE(font, nullptr) << "DejaVu Sans is needed for text measuring";
    // The half pixel leaves room for rounding in the search for the size.
    EXPECT_LE(MeasureText(*font, t.text, fitted).x, 200.5f);
    // One size larger no longer fits, so the search did not stop much too small.
    EXPECT_GT(MeasureText(*font, t.text, fitted + 1).x, 200.0f);
    // The field is written directly, without telling anyone. The next query must notice the new
    // text and begin again from the authored 40, not from the size fitted before.
    t.text = "Short";
    EXPECT_FLOAT_EQ(t.DrawnFontSize(), 40.0f);
    const Vec2 size = t.PreferredSize();
    EXPECT_GT(size.x, 0.0f);
    // The values are compared exactly: with nothing changed, asking again must give the same size
    // to the last bit.
    EXPECT_EQ(t.PreferredSize(), size);
}

TEST_F(UiTest, FaultyUiDataNamesThePlaceAndWhatWasExpected) {
    struct Case {
        const char* component;
        const char* fault;
    };
    // A fault is written as the JSON path of the value, a bar, and what was expected there. The
    // path /objects/0/components/0/shape is the shape field of the first component of the first
    // object. The last case names a field that does exist, but that scene data may not set.
    const Case cases[] = {
        {R"({"type": "Image", "shape": "oval"})",
         "/objects/0/components/0/shape | one of \"rect\", \"rounded\", \"circle\""},
        {R"({"type": "Canvas", "scaleMode": "stretch"})",
         "/objects/0/components/0/scaleMode | one of \"constantPixelSize\", "
         "\"scaleWithScreenSize\""},
        {R"({"type": "Text", "alignment": "centre"})",
         "/objects/0/components/0/alignment | one of \"upperLeft\", \"upperCenter\", "
         "\"upperRight\", \"middleLeft\", \"middleCenter\", \"middleRight\", \"lowerLeft\", "
         "\"lowerCenter\", \"lowerRight\""},
        {R"({"type": "Dropdown", "options": "Homing"})",
         "/objects/0/components/0/options | an array"},
        {R"({"type": "Button", "pressed": true})",
         "/objects/0/components/0/pressed | a public field (Button.pressed is set at run time)"},
    };
    for (const Case& c : cases) {
        // The component is wrapped in a scene of one object, which is why each path begins in the
        // same way.
        const auto built = SceneBuilder(engine).Build(
            Json::parse(std::string(R"({"objects": [{"name": "A", "components": [)") + c.component +
                        "]}]}"),
            "inline.json", false);
        // A build that succeeds yields "no fault", so a fault that goes unnoticed shows up as a
        // readable mismatch.
        EXPECT_EQ(built ? "no fault" : built.Error().place + " | " + built.Error().expected,
                  c.fault);
    }
}

TEST(CanvasScale, FollowsWidthHeightOrABlendAndFallsBackToOneOnNonsense) {
    struct Case {
        Vec2 screen, reference;
        // A match of 0 follows the width and 1 follows the height.
        float match, scale;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The row with match 0.5 fixes the kind of blend. The width ratio is 1600 / 800 = 2 and the
    // height ratio 450 / 900 = 0.5; multiplied and rooted they give 1, where a plain average would
    // give 1.25. A screen or reference side that is zero or NaN gives a scale of 1, so no such
    // value reaches the layout.
    const Case cases[] = {
        {{1600, 900}, {800, 450}, 0.0f, 2.0f},  // same aspect: any match
        {{1600, 900}, {800, 450}, 1.0f, 2.0f}, {{1600, 450}, {800, 450}, 0.0f, 2.0f},  // width only
        {{1600, 450}, {800, 450}, 1.0f, 1.0f},  // height only
        {{1600, 450}, {800, 900}, 0.5f, 1.0f},  // twice as wide, half as tall
        {{1600, 450}, {800, 450}, 7.0f, 1.0f},  // match clamped to 1
        {{1600, 450}, {800, 450}, nan, 2.0f},   // NaN match: width
        {{0, 600}, {800, 450}, 0.0f, 1.0f},     // no screen yet
        {{800, 600}, {0, 450}, 0.0f, 1.0f},     // broken reference
        {{800, 600}, {nan, 450}, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CanvasScaleFor(c.screen, c.reference, c.match), c.scale, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

TEST_F(UiTest, AnchorsPivotsAndCanvasScalePlaceElementsInPixels) {
    // LoadScene is used because the canvas needs its own scale settings. The second canvas,
    // "Plain", names no scale mode and shows that the default keeps one unit at one pixel.
    LoadScene(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas",
            "scaleMode": "scaleWithScreenSize", "referenceResolution": [400, 300]}],
        "children": [
            {"name": "TopRight", "components": [{"type": "UiRect", "anchorMin": [1, 1],
                "anchorMax": [1, 1], "pivot": [1, 1], "offset": [-10, -10], "size": [50, 20]},
                {"type": "Text", "text": "x", "fontSize": 10}]},
            {"name": "Bar", "components": [{"type": "UiRect", "anchorMin": [0, 0],
                "anchorMax": [1, 0], "pivot": [0.5, 0], "offset": [0, 5], "size": [-20, 30]}],
             "children": [{"name": "Inner", "components": [{"type": "UiRect",
                "anchorMin": [0, 0], "anchorMax": [0.5, 1], "pivot": [0, 0], "size": [0, 0]}]}]}]},
        {"name": "Plain", "components": [{"type": "Canvas"}], "children": [
            {"name": "Box", "components": [{"type": "UiRect", "anchorMin": [0, 0],
                "anchorMax": [0, 0], "pivot": [0, 0], "offset": [10, 10], "size": [50, 20]}]}]}]})");
    // 800 x 600 is twice the reference: canvas units are two pixels.
    ExpectRect(Get<UiRect>("/Canvas/TopRight").Rect(), 680, 540, 100, 40, "corner at 2x");
    EXPECT_FLOAT_EQ(Get<Text>("/Canvas/TopRight").ScaledFontSize(), 20.0f);
    // The bar stretches across the screen, and its width of -20 units takes off 40 px: 800 - 40 =
    // 760. The pivot is at its bottom middle, so it starts at x = 400 - 380 = 20 and y = 5 * 2 =
    // 10.
    ExpectRect(Get<UiRect>("/Canvas/Bar").Rect(), 20, 10, 760, 60, "bar at 2x");
    // The anchors are shares of the parent that is already scaled: half of 760 is 380, at the full
    // height of 60.
    ExpectRect(Get<UiRect>("/Canvas/Bar/Inner").Rect(), 20, 10, 380, 60, "half the bar");
    ExpectRect(Get<UiRect>("/Plain/Box").Rect(), 10, 10, 50, 20, "constant pixel size");

    // The screen now equals the reference, so the scale drops to 1. The next tick must apply it to
    // offsets, sizes and nested elements alike, while "Plain" stays as it was.
    engine.SetScreenSize(400, 300);
    Tick();
    ExpectRect(Get<UiRect>("/Canvas/TopRight").Rect(), 340, 270, 50, 20, "corner at 1x");
    ExpectRect(Get<UiRect>("/Canvas/Bar").Rect(), 10, 5, 380, 30, "bar at 1x");
    ExpectRect(Get<UiRect>("/Canvas/Bar/Inner").Rect(), 10, 5, 190, 30, "half the bar at 1x");
    ExpectRect(Get<UiRect>("/Plain/Box").Rect(), 10, 10, 50, 20, "still constant");
}

TEST_F(UiTest, SlidersMadeOrDestroyedDuringPlayKeepTheirFillsRight) {
    LoadCanvas(R"({"name": "Bar", "components": [{"type": "UiRect", "anchorMin": [0, 0],
            "anchorMax": [0, 0], "offset": [200, 100], "size": [200, 20]},
            {"type": "Slider", "value": 0.5}],
         "children": [{"name": "Fill Area", "components": [{"type": "UiRect",
            "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}],
            "children": [{"name": "Fill", "components": [{"type": "UiRect"}]}]}]},
        {"name": "Doomed", "components": [{"type": "UiRect"}, {"type": "Slider"},
            {"type": "Dropdown", "options": ["a"]}]})");
    // The copy is put under the same canvas with the same anchors, so it lies exactly over the
    // original and only the width of the fill tells them apart.
    Object* copy = engine.Instantiate(At("/Canvas/Bar"), &At("/Canvas"));
    ASSERT_NE(copy, nullptr);
    copy->GetComponent<Slider>()->value = 0.25f;
    // The object has both a slider and a dropdown, so the following ticks run after one of each
    // has gone and a slider has been added.
    engine.Destroy(&At("/Canvas/Doomed"));
    Tick(2);
    // The bar starts at 200 - 100 = 100 and is 200 wide, so a value of 0.5 gives a fill of 100 px
    // and the copy's 0.25 gives 50.
    ExpectRect(Get<UiRect>("/Canvas/Bar/Fill Area/Fill").Rect(), 100, 90, 100, 20, "original");
    // The path is followed from the copy itself, so this is its own fill. It would have the wrong
    // width if the copied slider still drove the original's parts.
    ExpectRect(copy->Find("Fill Area/Fill")->GetComponent<UiRect>()->Rect(), 100, 90, 50, 20,
               "copy");
}

TEST_F(UiTest, SafeInsetsKeepElementsOffNotchesWhileBackdropsCoverTheScreen) {
    LoadCanvas(R"({"name": "Corner", "components": [
            {"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "offset": [-50, -30], "size": [80, 40]}]},
        {"name": "Knob", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "offset": [100, 100]}]},
        {"name": "Veil", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}],
         "children": [{"name": "Close", "components": [
            {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "offset": [10, -10]}]}]})");
    // The order is left, right, top, bottom, as the positions below show.
    engine.SetSafeInsets({60, 20, 10, 30});
    Tick();
    // The right and top insets move the anchor corner inwards: 800 - 20 - 50 = 730 and 600 - 10 -
    // 30 = 560.
    EXPECT_EQ(At("/Canvas/Corner").Position(), Vec3(730, 560, 0));
    // The left and bottom insets are added to the offset: 60 + 100 = 160 and 30 + 100 = 130.
    EXPECT_EQ(At("/Canvas/Knob").Position(), Vec3(160, 130, 0));
    ExpectRect(Get<UiRect>("/Canvas/Veil").Rect(), 0, 0, 800, 600, "the backdrop covers the notch");
    // The veil fills the whole screen, but its child is still kept inside the insets: x is 60 + 10
    // = 70 and y is 600 - 10 - 10 = 580.
    EXPECT_EQ(At("/Canvas/Veil/Close").Position(), Vec3(70, 580, 0));
    // The canvas keeps the centre of the full screen. The centre of the inset area would be (420,
    // 310).
    EXPECT_EQ(engine.ScreenPointOf(At("/Canvas")), Vec2(400, 300));

    // Nonsense reads as no inset; no inset takes more than a quarter of its side.
    engine.SetSafeInsets({std::nanf(""), -5, 1e9f, 0});
    Tick();
    EXPECT_EQ(engine.Screen().safe, (SafeInsets{0, 0, 150, 0}));
    EXPECT_EQ(At("/Canvas/Corner").Position(), Vec3(750, 420, 0));
    engine.SetSafeInsets({});
    Tick();
    // With the insets gone the knob is back at its authored offset, so insets are applied afresh
    // in each layout and do not add up.
    EXPECT_EQ(At("/Canvas/Knob").Position(), Vec3(100, 100, 0));
}
